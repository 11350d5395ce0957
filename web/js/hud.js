// What the page adds to the scene's UI: the splash and loading bars, the coin balance and hit count
// badges, and what a finished level earned.
const SPLASH_SECONDS = 8;

function extra(parent, cls) {
  let el = parent.querySelector(`:scope > .${cls}`);
  if (!el) {
    el = document.createElement('div');
    el.className = cls;
    parent.appendChild(el);
  }
  return el;
}

function bar(parent, fraction) {
  const el = extra(parent, 'bar');
  const fill = extra(el, 'fill');
  fill.style.width = `${Math.round(Math.min(Math.max(fraction, 0), 1) * 100)}%`;
  return el;
}

function setData(el, key, value) {
  if (el.dataset[key] !== value) el.dataset[key] = value;
}

export class Hud {
  constructor(root) {
    this.root = root;
  }

  render(frame, ui) {
    if (frame.scene === 'Splash') {
      const splash = ui.element('Splash');
      if (splash) bar(splash, frame.time / SPLASH_SECONDS);
    }
    const loadPanel = ui.element('loadPanel');
    if (loadPanel) bar(loadPanel, frame.load ?? 0);
    const complete = ui.element('levelCompleteMenu');
    if (complete) {
      const earned = frame.outcome?.earned ?? 0;
      const el = extra(complete, 'earned');
      const text = `Level ${frame.level} complete · +${earned} coins · ${frame.coins} coins`;
      if (el.textContent !== text) el.textContent = text;
    }
    const fail = ui.element('levelFailMenu');
    if (fail) {
      const el = extra(fail, 'earned');
      const text = `Level ${frame.level} failed · ${frame.hits} hits · ${frame.coins} coins`;
      if (el.textContent !== text) el.textContent = text;
    }
    // The cabin view's gauge shows the speed.
    const dash = frame.camera?.mode === 'dashboard' && this.root.querySelector('[data-name^="dashboard["]');
    if (dash && frame.car) {
      const el = extra(dash, 'speed');
      const text = `${Math.round(Math.abs(frame.car.speed) * 3.6)} km/h`;
      if (el.textContent !== text) el.textContent = text;
    }
    // Only what changed is written: the same value set again still costs the page a style pass.
    const hits = ui.element('HitsCout');
    if (hits) setData(hits, 'hits', String(frame.hits ?? 0));
    setData(this.root, 'night', frame.night ? '1' : '0');
    setData(this.root, 'camera', frame.camera?.mode ?? 'none');
  }
}
