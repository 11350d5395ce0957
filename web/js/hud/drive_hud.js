// The driving HUD the page lays over the scene's own UI: a speedometer in km/h always on screen, the
// progress to the finish, the hits as three icons; the feedback of a hit (red vignette, vibration), of
// the finish (confetti, coins flying into a counter that counts up) and of a fail (a slow fade and the
// reason); the first level's pointers; the letterbox of a cut-scene. It only reads the frame.

const el = (parent, cls, tag = 'div') => {
  const e = document.createElement(tag);
  e.className = cls;
  parent.appendChild(e);
  return e;
};
const shown = (e) => !!e && e.isConnected && e.getClientRects().length > 0 && !e.closest('.image-off, [hidden]');

// The gauge's sweep: 0 km/h at 225° (bottom left), full scale at -45° (bottom right).
const GAUGE_MAX = 120;

export class DriveHud {
  constructor(parent) {
    this.root = el(parent, 'look-hud');
    this.root.setAttribute('aria-hidden', 'true');
    // Under the scene's UI: the letterbox, the vignette and the fade, so the menus stay clear on top.
    this.under = el(parent, 'look-under');
    parent.insertBefore(this.under, document.getElementById('ui'));
    this.letterbox = [el(this.under, 'look-bar top'), el(this.under, 'look-bar bottom')];
    this.vignette = el(this.under, 'look-vignette');
    this.fade = el(this.under, 'look-fade');
    this.reason = el(this.fade, 'look-reason');
    const speedo = el(this.root, 'look-speedo');
    speedo.innerHTML = `<svg viewBox="0 0 100 100"><path class="track" d="${arc(0, 1)}"/><path class="value" d=""/>` +
      `${ticks()}</svg><div class="kmh">0</div><div class="unit">km/h</div>`;
    this.speedo = speedo;
    this.speedValue = speedo.querySelector('.value');
    this.speedText = speedo.querySelector('.kmh');
    const progress = el(this.root, 'look-progress');
    this.progressFill = el(el(progress, 'track'), 'fill');
    this.progressBus = el(progress.firstChild, 'bus');
    el(progress, 'flag');
    this.progress = progress;
    this.hitsRow = el(this.root, 'look-hits');
    this.hitIcons = [0, 1, 2].map(() => el(this.hitsRow, 'hit'));
    this.pointer = el(this.root, 'look-pointer');
    this.pointerText = el(this.pointer, 'say');
    this.confetti = el(this.root, 'look-confetti');
    this.counter = el(this.root, 'look-counter');
    this.state = { hits: 0, outcome: null, kmh: -1, level: 0, shownCount: -1 };
  }

  /** Follows the frame; `view` tells how far the bus has come (0..1) and draws the 3D side of a hit. */
  render(frame, view, dt) {
    const s = this.state;
    const driving = frame.inLevel && !!frame.car && !frame.outcome;
    const cut = frame.camera?.mode === 'cut';
    const look = `${driving ? 1 : 0}${cut ? 1 : 0}`;
    if (look !== s.look) {
      s.look = look;
      this.root.dataset.on = driving ? '1' : '0';
      this.root.classList.toggle('cut', cut);
      this.under.classList.toggle('cut', cut);
    }
    if (frame.inLevel && frame.level !== s.level) {
      s.level = frame.level;
      s.hits = frame.hits ?? 0;
      this.hitIcons.forEach((icon, i) => icon.classList.toggle('taken', i < s.hits));
      s.outcome = null;
      this.fade.classList.remove('on');
      this.confetti.replaceChildren();
      this.counter.classList.remove('on');
    }
    if (!frame.inLevel) s.level = 0;
    if (driving) {
      const kmh = Math.round(Math.abs(frame.car.speed) * 3.6);
      if (kmh !== s.kmh) {
        s.kmh = kmh;
        this.speedText.textContent = String(kmh);
        this.speedValue.setAttribute('d', kmh > 0 ? arc(0, Math.min(kmh / GAUGE_MAX, 1)) : '');
      }
      const p = `${(view.progress() * 100).toFixed(1)}%`;
      if (p !== s.progress) {
        s.progress = p;
        this.progressFill.style.width = p;
        this.progressBus.style.left = p;
      }
      const hits = frame.hits ?? 0;
      if (hits !== s.hits) this.hitIcons.forEach((icon, i) => icon.classList.toggle('taken', i < hits));
      if (hits > s.hits) this.onHit(view);
      s.hits = hits;
    }
    this.renderOutcome(frame);
    this.renderPointer(frame);
    this.tickCounter(dt);
  }

  onHit(view) {
    view.hit();
    this.vignette.classList.remove('on');
    void this.vignette.offsetWidth;  // restarts the flash
    this.vignette.classList.add('on');
    if (typeof navigator.vibrate === 'function') navigator.vibrate([60, 40, 90]);
  }

  renderOutcome(frame) {
    const kind = frame.outcome?.kind ?? null;
    if (kind === this.state.outcome) return;
    this.state.outcome = kind;
    if (kind === 'fail') {
      // The third hit is the only way a level fails (the game sets its count back as the menu comes up).
      this.reason.textContent = '3 hits';
      this.fade.classList.add('on');
    } else if (kind === 'complete') {
      this.celebrate(frame.outcome);
    } else {
      this.fade.classList.remove('on');
      this.counter.classList.remove('on');
      this.confetti.replaceChildren();
    }
  }

  // Confetti over the screen, and coins flying from the middle into the counter as it counts up.
  celebrate(outcome) {
    const colours = ['#ffd54f', '#e53935', '#1e88e5', '#43a047', '#ffffff', '#ff8f00'];
    this.confetti.replaceChildren();
    for (let i = 0; i < 70; i++) {
      const c = el(this.confetti, 'bit');
      c.style.left = `${Math.random() * 100}%`;
      c.style.background = colours[i % colours.length];
      c.style.animationDelay = `${(Math.random() * 0.8).toFixed(2)}s`;
      c.style.animationDuration = `${(1.8 + Math.random() * 1.4).toFixed(2)}s`;
      c.style.setProperty('--drift', `${Math.round((Math.random() - 0.5) * 160)}px`);
    }
    const earned = outcome.earned ?? 0;
    this.count = { from: (outcome.balance ?? 0) - earned, to: outcome.balance ?? 0, t: -0.5 };
    this.counter.textContent = String(this.count.from);
    this.counter.classList.add('on');
    for (let i = 0; i < Math.min(12, Math.max(3, Math.round(earned / 25))); i++) {
      const coin = el(this.confetti, 'coin');
      coin.style.animationDelay = `${(0.1 * i).toFixed(2)}s`;
      coin.style.setProperty('--dx', `${Math.round((Math.random() - 0.5) * 200)}px`);
    }
  }

  tickCounter(dt) {
    const c = this.count;
    if (!c || c.t >= 1.6) return;
    c.t += dt;
    const k = Math.max(0, Math.min(1, c.t / 1.5));
    const shownValue = Math.round(c.from + (c.to - c.from) * k);
    if (shownValue !== this.state.shownCount) {
      this.state.shownCount = shownValue;
      this.counter.textContent = String(shownValue);
    }
  }

  // Level 1: point at Start engine, then at the seat belt, then at the gas pedal until the bus rolls.
  renderPointer(frame) {
    let target = null, say = '';
    if (frame.inLevel && frame.level === 1 && !frame.outcome) {
      const q = (name) => document.querySelector(`#ui [data-name="${name}"]`);
      if (shown(q('StartEngine'))) { target = q('StartEngine'); say = 'Start the engine'; }
      else if (shown(q('StartBus'))) { target = q('StartBus'); say = 'Fasten the seat belt'; }
      else if (frame.car && Math.abs(frame.car.speed) < 1 && shown(q('GasBtn'))) { target = q('GasBtn'); say = 'hold GAS'; }
    }
    this.pointer.classList.toggle('on', !!target);
    if (!target) return;
    const r = target.getBoundingClientRect();
    const above = r.top > window.innerHeight / 2;
    this.pointer.classList.toggle('below', !above);
    this.pointer.style.left = `${Math.round(r.left + r.width / 2)}px`;
    this.pointer.style.top = `${Math.round(above ? r.top - 8 : r.bottom + 8)}px`;
    if (this.pointerText.textContent !== say) this.pointerText.textContent = say;
  }
}

// An arc of the gauge from fraction a to b of its sweep, as an SVG path.
function arc(a, b) {
  const at = (f) => {
    const ang = ((225 - 270 * f) * Math.PI) / 180;
    return [50 + 40 * Math.cos(ang), 50 - 40 * Math.sin(ang)];
  };
  const [x0, y0] = at(a), [x1, y1] = at(b);
  const large = (b - a) * 270 > 180 ? 1 : 0;
  return `M${x0.toFixed(2)} ${y0.toFixed(2)}A40 40 0 ${large} 1 ${x1.toFixed(2)} ${y1.toFixed(2)}`;
}

function ticks() {
  let s = '';
  for (let v = 0; v <= GAUGE_MAX; v += 20) {
    const ang = ((225 - (270 * v) / GAUGE_MAX) * Math.PI) / 180;
    const c = Math.cos(ang), n = Math.sin(ang);
    s += `<line x1="${(50 + 30 * c).toFixed(1)}" y1="${(50 - 30 * n).toFixed(1)}" x2="${(50 + 34 * c).toFixed(1)}" y2="${(50 - 34 * n).toFixed(1)}"/>`;
  }
  return s;
}
