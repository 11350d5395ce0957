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
    // The module's memory may have grown, or the frame moved: the arrays follow where the frame is now.
    if (!this.i32 || this.i32.buffer !== view.buffer || this.i32.byteOffset !== view.byteOffset ||
        this.i32.length !== view.length) {
      this.i32 = new Int32Array(view.buffer, view.byteOffset, view.length);
      this.f32 = new Float32Array(view.buffer, view.byteOffset, view.length);
    }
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
    this.sent = new Map();  // id -> { v: the position and rotation last handed on, gen: the frame seen }
    this.gen = 0;
    this.sceneLoad = -1;
    this.frame = null;
  }

  /** Reads the next frame; returns the page's frame object. With `whole`, its world brings every object,
   * as if none had been handed on before (for a view that starts again empty). */
  next(whole = false) {
    if (whole) this.sent.clear();
    const r = this.reader;
    r.read();
    const L = r.layout, s = r.slot, i32 = r.i32, f32 = r.f32;
    const ui = r.ui;
    const level = i32[s.level];
    const ad = i32[s.adOnScreen];
    const f = {
      scene: ui.scene,
      sky: ui.sky,
      ui: ui.ui,
      uiVersion: r.uiVersion,
      frame: i32[s.frame],
      time: f32[s.time],
      timeScale: f32[s.timeScale],
      volume: f32[s.volume],
      ambient: [f32[s.ambient], f32[s.ambient + 1], f32[s.ambient + 2], f32[s.ambient + 3]],
      controlType: L.controlTypes[i32[s.controlType]],
      night: i32[s.night] !== 0,
      rain: i32[s.rain] !== 0,
      coins: i32[s.coins],
      progress: i32[s.progress],
      sound: i32[s.sound],
      adOnScreen: ad >= 0 ? L.adFormats[ad] : null,
      banners: [],
    };
    f.inLevel = f.scene === 'GamePlay' || f.scene === 'Gameplay';
    for (let k = 0, at = s.banner; k < i32[s.banners]; k++, at += 3) {
      f.banners.push({ id: i32[at], size: L.bannerSizes[i32[at + 1]], position: L.bannerPositions[i32[at + 2]] });
    }
    if (level >= 0) {
      const c = s.car;
      f.level = level;
      f.hits = i32[s.hits];
      if (i32[s.cutScene]) f.cutScene = true;
      f.car = { speed: f32[c], throttle: f32[c + 1], steer: f32[c + 2], idle: f32[c + 3], max: f32[c + 4],
        engine: f32[c + 5], top: f32[c + 6] };
    }
    const outcome = i32[s.outcome];
    if (outcome !== 0) f.outcome = { kind: L.outcomes[outcome], earned: i32[s.earned], balance: i32[s.balance] };
    if (i32[s.loading]) f.load = f32[s.load];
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
      const s = r.slot, f32 = r.f32;
      cam.bus = [f32[s.busPosition], f32[s.busPosition + 1], f32[s.busPosition + 2]];
      cam.busQ = [f32[s.busRotation], f32[s.busRotation + 1], f32[s.busRotation + 2], f32[s.busRotation + 3]];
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
    const gen = ++this.gen;
    const f32 = r.f32, o = r.o, n = r.count;
    for (let i = 0; i < n; i++) {
      const id = r.id(i);
      const at = r.at(i) + o.position;  // the position and then the rotation: 7 floats
      let last = this.sent.get(id);
      let moved = !last;
      if (moved) {
        last = { v: new Float32Array(7), gen };
        this.sent.set(id, last);
      } else {
        for (let k = 0; k < 7 && !moved; k++) moved = last.v[k] !== f32[at + k];
      }
      last.gen = gen;
      if (!moved) continue;
      const v = last.v;
      for (let k = 0; k < 7; k++) v[k] = f32[at + k];
      const obj = { id, k: r.draw(i), p: [v[0], v[1], v[2]], q: [v[3], v[4], v[5], v[6]], s: r.size(i) };
      const model = r.model(i);
      if (model >= 0) obj.i = model;
      f.world.push(obj);
    }
    for (const [id, e] of this.sent) if (e.gen !== gen) f.gone.push(id);
    for (const id of f.gone) this.sent.delete(id);
    f.gone.sort((a, b) => a - b);
  }
}
