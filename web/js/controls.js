// Driving input as on a phone, for the control scheme chosen in the game: on-screen pedals and left/right
// buttons, tilting the phone, or a steering wheel dragged round; arrow keys / WASD and the mouse on a
// desktop. Each pointer is tracked on its own, so the gas stays held while a thumb steers.

// The shaping constants come from the game's table for the page (src/view/input_shaping.h), handed over
// with the frame's layout: setInputShaping() before the first Controls.
let TILT_FULL;     // degrees from the neutral angle that give a full steer
let TILT_DEAD;     // degrees around neutral that steer nothing
let TILT_STALE;    // seconds without a sample before the tilt stops steering
let TILT_SMOOTH;   // seconds: time constant of the tilt's smoothing
let WHEEL_LOCK;    // degrees of wheel turn for a full steer
let WHEEL_RETURN;  // degrees per second the released wheel springs back
let STEER_RATE;    // per second: how fast the buttons' steer reaches full

/** Takes the page's input shaping table. */
export function setInputShaping(t) {
  ({ tiltFull: TILT_FULL, tiltDead: TILT_DEAD, tiltStale: TILT_STALE, tiltSmooth: TILT_SMOOTH,
    wheelLock: WHEEL_LOCK, wheelReturn: WHEEL_RETURN, steerRate: STEER_RATE } = t);
}

// The menus that cover the level: while one is up, no pedal or steering is held.
const STOPPING_MENUS = ['pauseMenu', 'levelCompleteMenu', 'levelFailMenu', 'loadingPanel']
  .map((n) => `[data-name="${n}"]`).join(', ');

const ROLE_BY_NAME = { GasBtn: 'gas', reverseAudioDown: 'brake', LeftBtn: 'left', RightBtn: 'right', SterrWheel: 'wheel' };

export class Controls {
  constructor(uiRoot, layer, session, queries) {
    this.ui = uiRoot;
    this.queries = queries;  // the scene UI's lookups, kept until it changes
    this.layer = layer;
    this.session = session;
    this.pointers = new Map();  // pointerId -> { role, el, lastAngle }
    this.keys = new Set();
    this.throttle = 0;
    this.steer = 0;
    this.wheel = 0;
    this.tilt = { enabled: false, neutral: null, raw: null, at: -1, smooth: 0, status: 'off', permission: null };
    this.clock = 0;
    this.level = null;

    uiRoot.addEventListener('pointerdown', (e) => this.down(e));
    // A release is heard wherever it goes: the control under the finger may be gone by then (a scheme
    // switch or a pause takes it off the page), and its capture and its pointerup go with it.
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) window.addEventListener(type, (e) => this.up(e), true);
    window.addEventListener('pointermove', (e) => this.move(e), true);
    uiRoot.addEventListener('contextmenu', (e) => e.preventDefault());
    window.addEventListener('keydown', (e) => this.key(e, true));
    window.addEventListener('keyup', (e) => this.key(e, false));
    window.addEventListener('deviceorientation', (e) => this.orientation(e));
    const rotated = () => { this.clear(); this.tilt.neutral = null; };
    screen.orientation?.addEventListener?.('change', rotated);
    window.addEventListener('orientationchange', rotated);
    // Some browsers turn the page without an orientation event: the viewport's shape says it.
    window.matchMedia?.('(orientation: portrait)').addEventListener?.('change', rotated);

    // The tilt scheme's own controls: permission on a tap, calibration, and the no-sensor message.
    this.tiltPanel = document.createElement('div');
    this.tiltPanel.className = 'tilt-panel';
    this.tiltPanel.hidden = true;
    this.tiltButton = document.createElement('button');
    this.tiltButton.type = 'button';
    this.tiltButton.dataset.tiltCalibrate = '';
    this.tiltButton.textContent = 'Tap to steer by tilting';
    this.tiltButton.addEventListener('click', () => this.enableTilt());
    this.tiltMessage = document.createElement('div');
    this.tiltMessage.className = 'tilt-message';
    this.tiltPanel.append(this.tiltButton, this.tiltMessage);
    layer.appendChild(this.tiltPanel);
  }

  /** What the controls hold now (for tests and the curious). */
  snapshot() {
    const { enabled, neutral, raw, status } = this.tilt;
    return { throttle: this.throttle, steer: this.steer, wheel: this.wheel, pointers: this.pointers.size,
      tilt: { enabled, neutral, raw, status, age: this.tilt.at < 0 ? null : this.clock - this.tilt.at } };
  }

  /** Lets go of everything held: a pause, the page hidden or unfocused, the phone turned. */
  clear() {
    for (const p of this.pointers.values()) p.el?.classList.remove('held');
    this.pointers.clear();
    this.keys.clear();
    this.throttle = 0;
    this.steer = 0;
    this.wheel = 0;
    this.tilt.raw = null;
    this.tilt.smooth = 0;
    this.session.drive(0, 0);
  }

  roleOf(el) {
    for (let n = el; n && n !== this.ui; n = n.parentElement) {
      const role = ROLE_BY_NAME[n.dataset?.name];
      if (role) return { role, el: n };
    }
    return null;
  }

  down(e) {
    const hit = this.roleOf(e.target);
    if (!hit) return;
    e.preventDefault();
    try { hit.el.setPointerCapture?.(e.pointerId); } catch { /* a synthetic pointer */ }
    const p = { role: hit.role, el: hit.el, lastAngle: this.pointerAngle(hit.el, e) };
    this.pointers.set(e.pointerId, p);
    hit.el.classList.add('held');
    // The brake pedal's sounds are the game's: pressed and released.
    if (hit.role === 'brake') this.session.press('reverseAudioDown', -1);
  }

  up(e) {
    const p = this.pointers.get(e.pointerId);
    if (!p) return;
    this.pointers.delete(e.pointerId);
    if (![...this.pointers.values()].some((q) => q.el === p.el)) p.el.classList.remove('held');
    if (p.role === 'brake') this.session.press('reverseSoundOff', -1);
  }

  move(e) {
    const p = this.pointers.get(e.pointerId);
    if (!p || p.role !== 'wheel') return;
    const a = this.pointerAngle(p.el, e);
    let d = a - p.lastAngle;
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    p.lastAngle = a;
    this.wheel = Math.max(-WHEEL_LOCK, Math.min(WHEEL_LOCK, this.wheel + d));
  }

  pointerAngle(el, e) {
    const r = el.getBoundingClientRect();
    return (Math.atan2(e.clientY - (r.top + r.height / 2), e.clientX - (r.left + r.width / 2)) * 180) / Math.PI;
  }

  key(e, down) {
    const map = { ArrowUp: 'up', KeyW: 'up', ArrowDown: 'down', KeyS: 'down', ArrowLeft: 'left', KeyA: 'left', ArrowRight: 'right', KeyD: 'right' };
    const k = map[e.code];
    if (!k) return;
    e.preventDefault();
    if (down) this.keys.add(k); else this.keys.delete(k);
  }

  async enableTilt() {
    const DOE = window.DeviceOrientationEvent;
    if (!DOE) {
      this.tilt.status = 'none';
      return;
    }
    // Where the browser asks (a tap is needed for that), ask now.
    if (typeof DOE.requestPermission === 'function') {
      try {
        this.tilt.permission = await DOE.requestPermission();
      } catch {
        this.tilt.permission = 'denied';
      }
      if (this.tilt.permission !== 'granted') {
        this.tilt.status = 'denied';
        return;
      }
    }
    this.tilt.enabled = true;
    this.tilt.neutral = null;  // calibrate on the next sample
    this.tilt.status = 'waiting';
    this.tilt.asked = this.clock;
  }

  // The angle that steers: about the axis the player turns the phone around, whichever way it is held.
  screenAngle() {
    const a = screen.orientation?.angle ?? window.orientation ?? 0;
    return ((a % 360) + 360) % 360;
  }

  orientation(e) {
    if (e.beta === null || e.gamma === null || e.beta === undefined) return;
    const a = this.screenAngle();
    let v;
    if (a === 90) v = e.beta;
    else if (a === 270) v = -e.beta;
    else if (a === 180) v = -e.gamma;
    else v = e.gamma;
    this.tilt.raw = v;
    this.tilt.at = this.clock;
    this.tilt.seen = true;
    if (this.tilt.enabled && this.tilt.neutral === null) this.tilt.neutral = v;
    if (this.tilt.enabled) this.tilt.status = 'live';
  }

  tiltSteer(dt) {
    const t = this.tilt;
    const fresh = t.raw !== null && this.clock - t.at <= TILT_STALE;
    let target = 0;
    if (t.enabled && fresh && t.neutral !== null) {
      let d = t.raw - t.neutral;
      if (d > 180) d -= 360;
      if (d < -180) d += 360;
      const mag = Math.max(0, Math.abs(d) - TILT_DEAD);
      target = Math.sign(d) * Math.min(mag / (TILT_FULL - TILT_DEAD), 1);
    }
    if (!fresh && t.status === 'live') t.status = 'stale';
    const k = 1 - Math.exp(-dt / TILT_SMOOTH);
    t.smooth += (target - t.smooth) * k;
    if (!fresh) t.smooth = 0;  // stale samples never keep steering
    return t.smooth;
  }

  // A menu over the level (pause, the outcome menus, the loading screen) or an ad: nothing drives.
  stopped(frame) {
    return frame.timeScale === 0 || !!frame.adOnScreen || !!this.queries.one(STOPPING_MENUS);
  }

  // The scheme's steering control is on screen (levels 1 and 2 show none); tilting needs none.
  steeringShown(scheme) {
    if (scheme === 'gyro') return true;
    if (scheme === 'steeringWheel') return !!this.queries.one('[data-name="SterrWheel"]');
    return !!this.queries.one('[data-name="LeftBtn"], [data-name="RightBtn"]');
  }

  /** Works out this frame's throttle and steer under the live scheme and hands them to the game. */
  update(frame, dt) {
    this.clock += dt;
    const scheme = frame.controlType;
    // A control taken off the page lets go of its finger, whether or not its release came.
    for (const [id, p] of this.pointers) if (!p.el.isConnected) this.pointers.delete(id);
    const held = (role) => [...this.pointers.values()].some((p) => p.role === role);
    if (this.stopped(frame) && (this.pointers.size || this.keys.size)) this.clear();
    // A new level calibrates the tilt afresh; a scheme switch lets go of what the old scheme held.
    if (frame.inLevel && frame.level !== this.level) {
      this.level = frame.level;
      this.tilt.neutral = null;
      this.clear();
    }
    if (frame.inLevel && scheme !== this.scheme && this.scheme !== undefined) this.clear();
    this.scheme = scheme;
    if (!frame.inLevel) this.level = null;

    const gas = held('gas') || this.keys.has('up');
    const brake = held('brake') || this.keys.has('down');
    this.throttle = gas && !brake ? 1 : brake && !gas ? -1 : 0;

    // Keys steer only where the scheme shows a way to steer.
    const keySteer = this.steeringShown(scheme);
    const left = held('left') || (keySteer && this.keys.has('left'));
    const right = held('right') || (keySteer && this.keys.has('right'));
    const want = left && !right ? -1 : right && !left ? 1 : 0;
    let steer = 0;
    if (scheme === 'gyro') {
      steer = this.tiltSteer(dt);
      if (!this.tilt.enabled || this.tilt.status !== 'live') steer = want || steer;  // keys still steer
    } else if (scheme === 'steeringWheel' && !keySteer) {
      this.wheel = 0;
    } else if (scheme === 'steeringWheel') {
      if (this.keys.has('left')) this.wheel = Math.max(-WHEEL_LOCK, this.wheel - WHEEL_RETURN * 0.6 * dt);
      if (this.keys.has('right')) this.wheel = Math.min(WHEEL_LOCK, this.wheel + WHEEL_RETURN * 0.6 * dt);
      if (!held('wheel') && !this.keys.has('left') && !this.keys.has('right')) {
        const back = WHEEL_RETURN * dt;
        this.wheel = Math.abs(this.wheel) <= back ? 0 : this.wheel - Math.sign(this.wheel) * back;
      }
      steer = this.wheel / WHEEL_LOCK;
    } else {
      const k = STEER_RATE * dt;
      steer = Math.abs(want - this.steer) <= k ? want : this.steer + Math.sign(want - this.steer) * k;
    }
    this.steer = steer;
    this.session.drive(this.throttle, this.steer);
  }

  /** Shows the scheme's state: the wheel turned, the tilt panel and its message; the controls dimmed
   * while a menu covers the level. */
  render(frame, ui) {
    const covered = frame.inLevel && this.stopped(frame);
    const controls = this.queries.one('[data-name="Controls"]');
    if (controls && controls.classList.contains('covered') !== covered) controls.classList.toggle('covered', covered);
    const wheel = this.queries.one('[data-name="SterrWheel"]');
    const turn = `rotate(${this.wheel.toFixed(1)}deg)`;
    if (wheel && wheel.style.transform !== turn) wheel.style.transform = turn;
    const indicator = this.queries.one('[data-name="tiltIndicator"]');
    if (indicator) indicator.style.setProperty('--tilt', this.steer.toFixed(3));
    const inLevel = frame.inLevel;
    const gyro = inLevel && frame.controlType === 'gyro';
    this.tiltPanel.hidden = !gyro;
    if (!gyro) return;
    if (this.tilt.status === 'waiting' && this.clock - this.tilt.asked > 1.5 && !this.tilt.seen) this.tilt.status = 'none';
    const messages = {
      off: '',
      waiting: 'Hold the phone the way you drive…',
      live: '',
      stale: 'The motion sensor stopped: steering is centred',
      none: 'No motion sensor here: choose Buttons or Wheel in Controls, or steer with the arrow keys',
      denied: 'Tilt was not allowed: choose Buttons or Wheel in Controls',
    };
    this.tiltMessage.textContent = messages[this.tilt.status] ?? '';
    this.tiltButton.textContent = this.tilt.enabled ? 'Recalibrate' : 'Tap to steer by tilting';
  }
}
