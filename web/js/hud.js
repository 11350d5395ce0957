// What the page adds to the scene's UI: the splash and loading bars, the coin balance and hit count
// badges, what a finished level earned, the marks of the choices made, the graphics screen's quality
// choice, the level list's scroll cue and night/rain key, and the cut-scene's letterbox and caption.
import * as quality from './quality.js';

const SPLASH_SECONDS = 8;
// The choice screens: an option's operation, and the forward button that shows once one is chosen.
const CHOICES = [['SelectMode', 'ModeSelectBtn'], ['Selectweather', 'ModeWeatherSelectBtn'], ['selectLevel', 'levelselectedBtn']];
const SCHEME_OPS = { touchButtons: 'selectBtns', gyro: 'selectTilt', steeringWheel: 'selectSteering' };
const WEATHER_NOTE = 'The weather is each level\'s own: its night and rain are fixed, and the level buttons show them.';

// The page's own elements in a scene element, remembered so a frame does not look them up again.
const extras = new WeakMap();

function extra(parent, cls) {
  let mine = extras.get(parent);
  if (!mine) extras.set(parent, (mine = new Map()));
  let el = mine.get(cls);
  if (el?.parentNode === parent) return el;
  el = parent.querySelector(`:scope > .${cls}`);
  if (!el) {
    el = document.createElement('div');
    el.className = cls;
    parent.appendChild(el);
  }
  mine.set(cls, el);
  return el;
}

function bar(parent, fraction) {
  const el = extra(parent, 'bar');
  const width = `${Math.round(Math.min(Math.max(fraction, 0), 1) * 100)}%`;
  const fill = extra(el, 'fill');
  if (fill.style.width !== width) fill.style.width = width;
  return el;
}

function setData(el, key, value) {
  if (el.dataset[key] !== value) el.dataset[key] = value;
}

export class Hud {
  constructor(root) {
    this.root = root;
    this.pendingQuality = null;  // chosen on the graphics screen, not yet applied
    this.listening = false;
    this.taps = 0;
    this.marked = '';  // what the choice marks were last drawn for
  }

  render(frame, ui) {
    if (!this.listening) {
      ui.listen((el) => { this.taps++; this.tapped(el); });
      this.listening = true;
    }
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
      // The hit label keeps the attempt's count; the counter behind it starts again for the next one.
      const hitsShown = ui.element('HitsCout')?.textContent || String(frame.hits ?? 0);
      const text = `Level ${frame.level} failed · ${hitsShown} hits · ${frame.coins} coins`;
      if (el.textContent !== text) el.textContent = text;
    }
    // The cabin view's gauge shows the speed.
    const dash = frame.camera?.mode === 'dashboard' && ui.queries.one('[data-name^="dashboard["]');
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
    // The marks of the choices change only with the UI, a tap, the scheme or the quality (and who chose
    // it): drawn then.
    const justApplied = !!this.applied && performance.now() - this.applied < 2500;
    const marks = `${frame.uiVersion}/${this.taps}/${frame.inLevel ? frame.controlType : ''}/${quality.get().name}/` +
      `${quality.source()}/${this.pendingQuality}/${justApplied}`;
    if (marks !== this.marked) {
      this.marked = marks;
      this.choices(ui);
      this.schemes(frame);
      this.graphics(ui, justApplied);
    }
    this.levelList(ui);
    this.cutScene(frame);
  }

  // Applies or drops the graphics screen's pending choice as the player leaves it or presses Apply.
  tapped(el) {
    const op = el.dataset.op;
    if (op === 'OpenGraphicsPanel' || op === 'openModespanel') {
      if (this.pendingQuality) quality.set(this.pendingQuality);
      this.pendingQuality = null;
      if (op === 'OpenGraphicsPanel') this.applied = performance.now();
    } else if (op === 'CloseGraphicsPanel') {
      this.pendingQuality = null;
    }
  }

  // The option chosen on each choice screen is marked while its forward button shows.
  choices(ui) {
    for (const [op, forward] of CHOICES) {
      const buttons = this.root.querySelectorAll(`[data-op="${op}"]`);
      if (!buttons.length) continue;
      const made = !!ui.element(forward);
      const path = ui.tapped.get(op);
      for (const el of buttons) el.classList.toggle('chosen', made && el.dataset.path === path);
    }
    const weather = ui.element('ModeWeatherPanel');
    if (weather) note(weather, WEATHER_NOTE);
  }

  // The controls panels mark the scheme in use and the hand option whose mark shows.
  schemes(frame) {
    if (!frame.inLevel) return;
    const options = this.root.querySelectorAll('[data-op="selectBtns"], [data-op="selectTilt"], [data-op="selectSteering"], [data-op="lefthandControl"], [data-op="OffBtn"]');
    for (const el of options) {
      const scheme = el.dataset.op === SCHEME_OPS[frame.controlType];
      el.classList.toggle('chosen', scheme || !!el.querySelector(':scope > [data-name="mark"]'));
    }
  }

  // Low, Medium and High as buttons: a tap chooses, Apply (or going on) puts it in use.
  graphics(ui, justApplied) {
    const panel = ui.element('GraphicsSelectionPanel');
    if (!panel) {
      this.pendingQuality = null;
      return;
    }
    const options = panel.querySelector(':scope > [data-name="Options"]');
    if (!options) return;
    if (!options.querySelector('.quality-option')) {
      for (const q of Object.values(quality.QUALITIES)) {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'button quality-option';
        b.dataset.quality = q.name;
        b.innerHTML = `${q.label}<small>${q.says}</small>`;
        b.addEventListener('click', () => { this.pendingQuality = q.name === quality.get().name ? null : q.name; });
        options.appendChild(b);
      }
    }
    const inUse = quality.get();
    const shown = this.pendingQuality ?? inUse.name;
    for (const b of options.querySelectorAll('.quality-option')) {
      const on = b.dataset.quality === shown;
      b.classList.toggle('chosen', on);
      b.setAttribute('aria-pressed', on ? 'true' : 'false');
    }
    const pending = this.pendingQuality && quality.QUALITIES[this.pendingQuality];
    const picked = quality.source() === 'measured' ? ', picked for this device' : '';
    note(panel, pending ? `${pending.label} chosen: Apply puts it in use`
      : `${justApplied ? 'Applied' : 'In use'}: ${inUse.label} (${inUse.says})${picked}`);
  }

  // The level list scrolls: a line at its foot says so while more levels are below, and a key says
  // what the night and rain marks on the buttons mean.
  levelList(ui) {
    const panel = ui.element('LevelPanel');
    if (!panel) return;
    if (panel.querySelector(':scope > [data-night="1"]')) {
      const key = extra(panel, 'look-key');
      if (!key.childElementCount) key.innerHTML = '<span><i class="moon"></i>night</span><span><i class="drop"></i>rain</span>';
    }
    const more = extra(panel, 'more');
    if (!more.textContent) more.textContent = 'More levels below';
    const atFoot = panel.scrollTop + panel.clientHeight >= panel.scrollHeight - 4;
    if (more.hidden !== atFoot) more.hidden = atFoot;
  }

  // A cut-scene: letterbox bars, dimmed pedals and a caption, so the waiting bus does not look frozen.
  cutScene(frame) {
    const cut = frame.inLevel && !!frame.cutScene;
    if (cut === this.cut && this.caption) return;
    this.cut = cut;
    this.root.classList.toggle('cut-scene', cut);
    if (!this.caption) {
      this.caption = document.createElement('div');
      this.caption.className = 'cut-caption';
      this.caption.textContent = 'Cut-scene · the bus waits';
      this.root.appendChild(this.caption);
    }
    this.caption.hidden = !cut;
  }
}

// A line of the page's own in a panel; its text set only when it changes.
function note(panel, text) {
  const el = extra(panel, 'choice-note');
  if (el.textContent !== text) el.textContent = text;
}
