// The game's sounds, synthesised with Web Audio: the engine following the bus's speed between the car
// controller's idle and maximum volume, hits, coins, brake and reverse, the level's outcome, and music,
// all under the game's global volume (the sound setting).

export class Sound {
  constructor() {
    this.ctx = null;
    this.hidden = false;
    this.engine = null;
    this.music = null;
    this.reverse = null;
  }

  /** Audio may start only after a gesture: the first tap or key creates and resumes the context. */
  unlock() {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    if (!this.ctx) {
      this.ctx = new AC();
      this.master = this.ctx.createGain();
      this.master.connect(this.ctx.destination);
    }
    if (this.ctx.state === 'suspended' && !this.hidden) this.ctx.resume().catch(() => {});
  }

  setHidden(hidden) {
    this.hidden = hidden;
    if (!this.ctx) return;
    if (hidden) this.ctx.suspend().catch(() => {});
    else this.ctx.resume().catch(() => {});
  }

  tone(type, freq, start, length, gain, endFreq) {
    const c = this.ctx;
    const o = c.createOscillator();
    const g = c.createGain();
    o.type = type;
    o.frequency.setValueAtTime(freq, start);
    if (endFreq) o.frequency.exponentialRampToValueAtTime(endFreq, start + length);
    g.gain.setValueAtTime(0.0001, start);
    g.gain.exponentialRampToValueAtTime(gain, start + 0.01);
    g.gain.exponentialRampToValueAtTime(0.0001, start + length);
    o.connect(g).connect(this.master);
    o.start(start);
    o.stop(start + length + 0.05);
  }

  noise(start, length, gain, filterFreq) {
    const c = this.ctx;
    const buffer = c.createBuffer(1, Math.ceil(c.sampleRate * length), c.sampleRate);
    const d = buffer.getChannelData(0);
    for (let i = 0; i < d.length; i++) d[i] = (Math.random() * 2 - 1) * (1 - i / d.length);
    const src = c.createBufferSource();
    src.buffer = buffer;
    const f = c.createBiquadFilter();
    f.type = 'lowpass';
    f.frequency.value = filterFreq;
    const g = c.createGain();
    g.gain.value = gain;
    src.connect(f).connect(g).connect(this.master);
    src.start(start);
  }

  /** A sound object of the game started playing. */
  play(name) {
    if (!this.ctx) return;
    const t = this.ctx.currentTime;
    switch (name) {
      case 'hitSound': this.noise(t, 0.35, 0.9, 700); this.tone('square', 90, t, 0.25, 0.3, 40); break;
      case 'CoinsSound': [988, 1319, 1568].forEach((f, i) => this.tone('triangle', f, t + i * 0.08, 0.18, 0.25)); break;
      case 'compsound':
      case 'completeSound': [523, 659, 784, 1047].forEach((f, i) => this.tone('triangle', f, t + i * 0.12, 0.3, 0.25)); break;
      case 'failsound': [392, 330, 262].forEach((f, i) => this.tone('sawtooth', f, t + i * 0.18, 0.3, 0.15)); break;
      case 'BrakeAudio': this.noise(t, 0.5, 0.35, 3000); break;
      default: this.tone('sine', 660, t, 0.1, 0.1);
    }
  }

  // Glides `param` toward `value`; a target that has not moved is not set again, since every call adds an
  // event to the parameter's timeline that the audio thread then walks.
  glide(param, value, tau) {
    const targets = this.targets ?? (this.targets = new WeakMap());
    const last = targets.get(param);
    if (last !== undefined && Math.abs(last - value) <= Math.abs(value) * 0.004 + 1e-4) return;
    targets.set(param, value);
    param.setTargetAtTime(value, this.ctx.currentTime, tau);
  }

  /** Follows the frame: engine hum with the bus, reverse beeps, music and the global volume. */
  update(frame, dt) {
    if (!this.ctx) return;
    const volume = frame.volume ?? 1;
    this.glide(this.master.gain, volume, 0.05);
    const car = frame.inLevel ? frame.car : null;
    if (car && !this.engine) {
      const o = this.ctx.createOscillator();
      o.type = 'sawtooth';
      const f = this.ctx.createBiquadFilter();
      f.type = 'lowpass';
      f.frequency.value = 500;
      const g = this.ctx.createGain();
      g.gain.value = 0;
      o.connect(f).connect(g).connect(this.master);
      o.start();
      this.engine = { o, f, g };
    }
    if (this.engine) {
      const revs = car && car.top > 0 ? Math.min(Math.abs(car.speed) / car.top, 1) : 0;
      const level = car ? car.engine * 0.35 : 0;
      this.glide(this.engine.o.frequency, 38 + 95 * revs, 0.1);
      this.glide(this.engine.f.frequency, 300 + 900 * revs, 0.1);
      this.glide(this.engine.g.gain, frame.timeScale === 0 ? 0 : level, 0.1);
    }
    // Reverse: beeps while the bus rolls backwards.
    const reversing = car && car.speed < -0.3 && frame.timeScale !== 0;
    this.beepClock = (this.beepClock ?? 0) + dt;
    if (reversing && this.beepClock > 0.6) {
      this.beepClock = 0;
      this.tone('square', 1050, this.ctx.currentTime, 0.25, 0.08);
    }
    this.updateMusic(frame);
  }

  // A soft two-chord pad in the menu and garage, silent with the sound off (the global volume).
  updateMusic(frame) {
    const wanted = frame.scene === 'MainMenu';
    if (wanted && !this.music) {
      const g = this.ctx.createGain();
      g.gain.value = 0;
      g.connect(this.master);
      const oscs = [220, 277.2, 329.6].map((f) => {
        const o = this.ctx.createOscillator();
        o.type = 'sine';
        o.frequency.value = f;
        o.connect(g);
        o.start();
        return o;
      });
      this.music = { g, oscs, clock: 0 };
    }
    if (!this.music) return;
    const now = this.ctx.currentTime;
    this.glide(this.music.g.gain, wanted ? 0.05 : 0, 0.5);
    const chord = Math.floor(now / 4) % 2 ? [196, 246.9, 293.7] : [220, 277.2, 329.6];
    this.music.oscs.forEach((o, i) => this.glide(o.frequency, chord[i], 0.3));
  }
}
