// Reads the frame the game packed in the module's memory, in place, by the layout the module hands over
// once (src/web/frame_layout.h): no JSON a frame. The UI (scene, sky, UI tree) crosses as JSON text only
// when it changed.
//
// For a renderer, per world object i of the frame (0 <= i < reader.count):
//   reader.id(i)            stable while the scene stays loaded (a new sceneLoad starts ids afresh)
//   reader.draw(i)          the model to draw: 'road', 'kerb', 'obstacle', 'finish', 'walker', 'car',
//                           'windmill', 'blades', 'walls', 'headlight', 'taillight', 'bus', 'interior',
//                           'garageBus', 'cube', 'prop', 'thing'
//   reader.model(i)         which one of that model (a bus's number 0..3, the town by day 0 / night 1), -1
//   reader.position(i, out) world position [x, y, z] (the engine's left-handed space: +z forward)
//   reader.rotation(i, out) world rotation [x, y, z, w]
//   reader.size(i, out)     full box extent along its own axes
// and the camera: reader.cameraMode ('none', 'garage', 'chase', 'close', 'wide', 'dashboard', 'cut'),
// reader.cameraPosition(out), reader.cameraRotation(out), reader.cameraFov (degrees), reader.orbit.
// reader.head(name) reads any field of the head by its name in the layout.

export class FrameReader {
  /** Reads frames of `session` by the module's layout. */
  constructor(Module, session) {
    this.session = session;
    this.layout = JSON.parse(Module.frameLayout());
    this.o = this.layout.object;
    this.slot = {};
    for (const [name, f] of Object.entries(this.layout.head)) this.slot[name] = f.slot;
    this.i32 = null;
    this.f32 = null;
    this.uiVersion = -1;
    this.uiText = null;
  }

  /** Packs the game's current frame and points the arrays at it. Returns whether the UI text changed. */
  read() {
    this.session.exportFrame();
    const view = this.session.frameSlots();
    // The module's memory may have grown since: the arrays are made afresh over where the frame is now.
    this.i32 = new Int32Array(view.buffer, view.byteOffset, view.length);
    this.f32 = new Float32Array(view.buffer, view.byteOffset, view.length);
    const version = this.i32[this.slot.uiVersion];
    if (version === this.uiVersion) return false;
    this.uiVersion = version;
    this.uiText = JSON.parse(this.session.ui());
    return true;
  }

  /** A head field: a number, or an array of numbers for a field of several slots. */
  head(name) {
    const f = this.layout.head[name];
    const arr = f.type === 'i32' ? this.i32 : this.f32;
    return f.count === 1 ? arr[f.slot] : Array.from(arr.subarray(f.slot, f.slot + f.count));
  }

  /** The UI as last handed over: { scene, sky, ui }. */
  get ui() { return this.uiText; }

  get count() { return this.i32[this.slot.worldCount]; }
  at(i) { return this.layout.headSlots + i * this.o.stride; }
  id(i) { return this.i32[this.at(i) + this.o.id]; }
  drawCode(i) { return this.i32[this.at(i) + this.o.draw]; }
  draw(i) { return this.layout.draws[this.drawCode(i)]; }
  model(i) { return this.i32[this.at(i) + this.o.model]; }
  floats(from, n, out) {
    for (let k = 0; k < n; k++) out[k] = this.f32[from + k];
    return out;
  }
  position(i, out = [0, 0, 0]) { return this.floats(this.at(i) + this.o.position, 3, out); }
  rotation(i, out = [0, 0, 0, 1]) { return this.floats(this.at(i) + this.o.rotation, 4, out); }
  size(i, out = [0, 0, 0]) { return this.floats(this.at(i) + this.o.size, 3, out); }

  get cameraMode() { return this.layout.cameraModes[this.i32[this.slot.cameraMode]]; }
  cameraPosition(out = [0, 0, 0]) { return this.floats(this.slot.cameraPosition, 3, out); }
  cameraRotation(out = [0, 0, 0, 1]) { return this.floats(this.slot.cameraRotation, 4, out); }
  get cameraFov() { return this.f32[this.slot.cameraFov]; }
  get orbit() { return this.i32[this.slot.orbit] !== 0; }
  get sceneLoad() { return this.i32[this.slot.sceneLoad]; }
}

// The frame as the page's modules read it (ui, hud, controls, ads, sound, the 3D view and the tests'
// window.busgameFrame()): a plain object, with the world as what appeared or moved since the last frame
// (`world`), the ids of what went (`gone`) and `reset` when a scene load starts the world afresh.
export class PageFrame {
  constructor(reader) {
    this.reader = reader;
    this.sent = new Map();  // id -> [x, y, z, qx, qy, qz, qw] last handed on
    this.sceneLoad = -1;
    this.frame = null;
  }

  /** Reads the next frame; returns the page's frame object. */
  next() {
    const r = this.reader;
    r.read();
    const L = r.layout;
    const ui = r.ui;
    const level = r.head('level');
    const f = {
      scene: ui.scene,
      sky: ui.sky,
      ui: ui.ui,
      uiVersion: r.uiVersion,
      frame: r.head('frame'),
      time: r.head('time'),
      timeScale: r.head('timeScale'),
      volume: r.head('volume'),
      ambient: r.head('ambient'),
      controlType: L.controlTypes[r.head('controlType')],
      night: r.head('night') !== 0,
      rain: r.head('rain') !== 0,
      coins: r.head('coins'),
      progress: r.head('progress'),
      sound: r.head('sound'),
      adOnScreen: r.head('adOnScreen') >= 0 ? L.adFormats[r.head('adOnScreen')] : null,
      banners: [],
    };
    f.inLevel = f.scene === 'GamePlay' || f.scene === 'Gameplay';
    const banner = r.head('banner');
    for (let k = 0; k < r.head('banners'); k++) {
      f.banners.push({ id: banner[3 * k], size: L.bannerSizes[banner[3 * k + 1]],
        position: L.bannerPositions[banner[3 * k + 2]] });
    }
    if (level >= 0) {
      const car = r.head('car');
      f.level = level;
      f.hits = r.head('hits');
      if (r.head('cutScene')) f.cutScene = true;
      f.car = { speed: car[0], throttle: car[1], steer: car[2], idle: car[3], max: car[4], engine: car[5], top: car[6] };
    }
    const outcome = L.outcomes[r.head('outcome')];
    if (outcome !== 'none') f.outcome = { kind: outcome, earned: r.head('earned'), balance: r.head('balance') };
    if (r.head('loading')) f.load = r.head('load');
    f.camera = this.camera(r, level >= 0);
    this.world(r, f);
    this.frame = f;
    return f;
  }

  camera(r, busInPlay) {
    const mode = r.cameraMode;
    if (mode === 'none') return { mode };
    const cam = { mode, p: r.cameraPosition(), q: r.cameraRotation(), fov: r.cameraFov };
    if (mode === 'chase') cam.orbit = r.orbit;
    if (busInPlay && mode !== 'garage') {
      cam.bus = r.head('busPosition');
      cam.busQ = r.head('busRotation');
    }
    return cam;
  }

  world(r, f) {
    f.reset = r.sceneLoad !== this.sceneLoad;
    if (f.reset) {
      this.sceneLoad = r.sceneLoad;
      this.sent.clear();
    }
    f.world = [];
    f.gone = [];
    const seen = new Set();
    for (let i = 0; i < r.count; i++) {
      const id = r.id(i);
      seen.add(id);
      const at = r.at(i);
      const last = this.sent.get(id);
      let moved = !last;
      if (last) {
        for (let k = 0; k < 7 && !moved; k++) moved = last[k] !== r.f32[at + r.o.position + k];
      }
      if (!moved) continue;
      const now = Array.from(r.f32.subarray(at + r.o.position, at + r.o.position + 7));
      this.sent.set(id, now);
      const o = { id, k: r.draw(i), p: now.slice(0, 3), q: now.slice(3, 7), s: r.size(i) };
      if (r.model(i) >= 0) o.i = r.model(i);
      f.world.push(o);
    }
    for (const id of this.sent.keys()) if (!seen.has(id)) f.gone.push(id);
    for (const id of f.gone) this.sent.delete(id);
    f.gone.sort((a, b) => a - b);
  }
}
