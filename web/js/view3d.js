// The 3D view of the scene on screen, drawn with three.js from the frame's world objects and camera.
// The models, the street and town, the sky and weather, the camera and the HUD are modules of their own
// (js/models, js/render); this file matches the frame's objects to them. It touches no page: it draws on
// the canvas it is given, in a worker (js/view_worker.js) or beside the page, and is told the screen's size
// and the quality to draw at.
// The engine's world is left-handed (+z forward, +x right); three.js is right-handed, so z is mirrored:
// (x, y, z) -> (x, y, -z), and a rotation (x, y, z, w) -> (-x, -y, z, w).
import * as THREE from '../lib/three.module.min.js';
import { BUS_PAINT, PAL, makeMaterials } from './render/palette.js';
import { Kit } from './render/kit.js';
import { Environment } from './render/environment.js';
import { CameraRig } from './render/camera_rig.js';
import { PRESETS } from './render/quality.js';
import { makeBus } from './models/bus.js';
import { makeCabin } from './models/cabin.js';
import { Street } from './models/street.js';
import { makeTown } from './models/town.js';
import { makeCar, makeCrate, makeFinish, makeKiosk, makeObstacle, makeSails, makeWalker, makeWindmill } from './models/props.js';
import { makeGhostBus } from './models/ghost_bus.js';

// The four buses of the garage: their paint, in garage order.
export const BUS_COLOURS = BUS_PAINT.map((p) => p.body);

const toThreePos = (p, out = new THREE.Vector3()) => out.set(p[0], p[1], -p[2]);
const toThreeQuat = (q, out = new THREE.Quaternion()) => out.set(-q[0], -q[1], q[2], q[3]);

function garageStand(materials) {
  const k = new Kit();
  k.cyl(5.6, 5.9, 0.3, 0x37474f, 0, -0.15, 0, 32);
  k.cyl(5.2, 5.2, 0.32, 0x546e7a, 0, -0.14, 0, 32);
  for (let i = 0; i < 16; i++) {
    const a = (i / 16) * Math.PI * 2;
    k.box(0.3, 0.05, 0.3, 0xffd54f, Math.cos(a) * 5.5, 0.02, Math.sin(a) * 5.5, a);
  }
  const m = new THREE.Mesh(k.build(), materials.solid);
  m.receiveShadow = true;
  const g = new THREE.Group();
  g.add(m);
  g.visible = false;
  return g;
}

export class View3D {
  /** Draws on `canvas` (a page's or an offscreen one), `screen` { width, height, dpr } CSS pixels, at
   * `quality` (js/quality.js's). */
  constructor(canvas, screen, quality) {
    this.renderer = new THREE.WebGLRenderer({ canvas, antialias: false, powerPreference: 'high-performance' });
    this.renderer.shadowMap.type = THREE.PCFShadowMap;
    // The sun's shadows are drawn every other frame: half their draw calls, a lag no eye sees.
    this.renderer.shadowMap.autoUpdate = false;
    this.shadowClock = 0;
    this.renderer.info.autoReset = false;
    this.scene = new THREE.Scene();
    this.camera = new THREE.PerspectiveCamera(58, 1, 0.1, 1500);
    this.scene.add(this.camera);
    this.objects = new Map();
    this.materials = makeMaterials();
    this.env = new Environment(this.scene);
    this.street = new Street(this.scene, this.materials);
    this.rig = new CameraRig(this.camera);
    this.garage = garageStand(this.materials);
    this.scene.add(this.garage);
    this.cabin = makeCabin(this.materials);
    this.cabin.visible = false;
    this.camera.add(this.cabin);
    this.headlights = this.makeHeadlights();
    this.ghost = makeGhostBus();
    this.scene.add(this.ghost);
    this.animated = new Set();  // walkers and knocked obstacles
    this.course = { start: null, finish: null };
    this.tmpV = new THREE.Vector3();
    this.screen = screen;
    this.drawn = false;  // whether the last frame drew the world (not the splash)
    this.setQuality(quality);
  }

  /** The graphics screen's Low, Medium or High (pixel ratio, shadows, draw distance) and the effects of each. */
  setQuality(q) {
    const name = PRESETS[q.name] ? q.name : 'medium';
    const shadow = q.shadows ? PRESETS[name].shadow || 1024 : 0;
    this.quality = { ...PRESETS[name], ratio: q.pixelRatio, shadow, far: q.drawDistance };
    this.qualityName = name;
    this.limitRatio();
    this.renderer.shadowMap.enabled = this.quality.shadow > 0;
    this.env.setShadows(this.quality.shadow);
    this.env.rain.geometry.setDrawRange(0, this.quality.rain * 2);
    // The draw distance: the camera's far plane, the sky drawn just inside it.
    this.camera.far = this.quality.far;
    this.camera.updateProjectionMatrix();
    this.env.sky.scale.setScalar((this.quality.far * 0.9) / 900);
    this.env.key = '';
    this.resize();
  }

  // The most pixels per CSS pixel: the quality's, never more than the screen has; the frame-rate
  // adaptation starts again from there.
  limitRatio() {
    this.maxRatio = Math.min(this.screen.dpr || 1, this.quality.ratio);
    this.rate = null;
    this.renderer.setPixelRatio(this.maxRatio);
  }

  /** The screen's new size and pixel density (CSS pixels), or the same one again. */
  resize(screen = this.screen) {
    const densityChanged = screen.dpr !== this.screen.dpr;
    this.screen = screen;
    if (densityChanged) this.limitRatio();
    const w = screen.width, h = screen.height;
    this.renderer.setSize(w, h, false);
    this.camera.aspect = w / Math.max(h, 1);
    this.camera.updateProjectionMatrix();
  }

  makeHeadlights() {
    const group = new THREE.Group();
    for (const x of [-0.8, 0.8]) {
      const spot = new THREE.SpotLight(0xfff2c0, 0, 70, 0.55, 0.6, 1.1);
      spot.position.set(x, 1.1, 0);
      spot.target.position.set(x * 1.5, 0, -22);
      group.add(spot, spot.target);
    }
    // The beams' glow on the road, for every quality (the lights themselves only where it can afford them).
    const glow = new THREE.Mesh(new THREE.CircleGeometry(1, 16).rotateX(-Math.PI / 2).scale(3.4, 1, 9),
      this.materials.pool.clone());
    glow.material.opacity = 0.22;
    glow.position.set(0, 0.05, -11);
    group.add(glow);
    group.visible = false;
    this.scene.add(group);
    return group;
  }

  makeObject(o) {
    const s = o.s;
    const mat = this.materials;
    switch (o.k) {
      case 'road': return this.street.makeSegment(s, o.p);
      case 'obstacle': return makeObstacle(s, mat);
      case 'finish': return makeFinish(s, mat);
      case 'bus':
      case 'garageBus': {
        const bus = makeBus(o.i ?? 0, mat);
        // The garage shows scale models on a stand the camera circles closely.
        if (this.inMenu) bus.scale.setScalar(0.6);
        return bus;
      }
      case 'walker': return makeWalker(mat, PAL.shirt[o.id % PAL.shirt.length]);
      case 'car': return makeCar(mat, PAL.car[o.id % PAL.car.length]);
      case 'windmill': return makeWindmill(mat);
      case 'blades': return makeSails(mat);
      case 'cube': return makeCrate(mat);
      case 'prop': return makeKiosk(mat);
      case 'walls': return makeTown(mat, o.i === 1);
      // Drawn by others: the banner with the finish, the cabin with the camera, the lamps by the bus model.
      // The kerbs are part of the road's mesh.
      case 'banner': case 'kerb': case 'interior': case 'headlight': case 'taillight': return new THREE.Group();
      default: return makeCrate(mat);
    }
  }

  /** Draws one frame of the scene. */
  render(frame, dt) {
    const inWorld = frame.scene !== 'Splash';
    this.inMenu = frame.scene === 'MainMenu';
    this.frame = frame;
    this.drawn = inWorld;
    if (!inWorld) return;
    this.env.setWeather(!!frame.night, !!frame.rain, this.quality.far);
    this.street.setNight(!!frame.night, !!frame.rain);
    this.materials.road.shininess = frame.rain ? 60 : 8;
    this.materials.road.specular.setHex(frame.rain ? 0x556070 : 0x111111);
    // The frame brings only what is new or moved, and the ids of what went; a reset starts afresh.
    if (frame.reset) {
      for (const obj of this.objects.values()) this.scene.remove(obj);
      this.objects.clear();
      this.animated.clear();
      this.street.clear();
      this.course = { start: null, finish: null };
    }
    for (const id of frame.gone) {
      const obj = this.objects.get(id);
      if (obj) {
        obj.userData.gone?.();
        this.scene.remove(obj);
        this.objects.delete(id);
        this.animated.delete(obj);
      }
    }
    let lit = false;
    for (const o of frame.world) {
      let obj = this.objects.get(o.id);
      const fresh = !obj || obj.userData.kind !== o.k;
      if (fresh) {
        if (obj) {
          obj.userData.gone?.();
          this.scene.remove(obj);
        }
        obj = this.makeObject(o);
        obj.userData.kind = o.k;
        obj.userData.size = o.s;
        this.objects.set(o.id, obj);
        this.scene.add(obj);
        if (o.k === 'walker') this.animated.add(obj);
      }
      const arrived = fresh && o.k === 'walker';
      toThreePos(o.p, obj.position);
      toThreeQuat(o.q, obj.quaternion);
      if (fresh) obj.userData.placed?.();
      if (arrived) this.street.crossingAt(obj.position);
      if (o.k === 'finish') this.course.finish = obj.position.clone();
    }
    for (const obj of this.objects.values()) if (obj.userData.kind === 'headlight') lit = true;
    this.street.layCrossings(this.objects);
    this.street.mergeRoad();
    this.garage.visible = this.inMenu;
    this.placeCamera(frame, dt);
    this.animate(frame, dt, lit);
    this.renderer.shadowMap.needsUpdate = this.shadowClock++ % 2 === 0;
    // Counted from here, so the frame's draw calls include the shadow pass (three.js resets its count
    // after that pass).
    this.renderer.info.reset();
    this.renderer.render(this.scene, this.camera);
    this.adapt(dt);
  }

  // What moves in the view alone: the bus's wheels and lights, the cabin, walkers' legs, knocked
  // obstacles, the headlights' beams, the sun's shadow box.
  animate(frame, dt, lit) {
    const cam = frame.camera;
    const car = frame.inLevel ? frame.car : null;
    for (const obj of this.objects.values()) {
      if (obj.userData.update && obj.userData.shape) obj.userData.update(car, dt, !!frame.night || lit);
    }
    for (const obj of this.animated) {
      if (obj.userData.update) obj.userData.update(obj, dt);
      const k = obj.userData.knock;
      if (k && k.t < 1) {
        k.t = Math.min(1, k.t + dt * 2.2);
        const e = 1 - (1 - k.t) * (1 - k.t);
        obj.position.copy(k.base).addScaledVector(k.dir, 2.2 * e);
        obj.position.y = k.base.y + Math.sin(k.t * Math.PI) * 0.6;
        obj.rotation.z = k.spin * e;
      }
    }
    const dash = cam.mode === 'dashboard';
    this.cabin.visible = dash;
    if (dash) this.cabin.userData.update(car, dt, !!frame.rain, !!frame.night);
    const beams = !!(frame.night && lit && cam.bus && frame.inLevel);
    this.headlights.visible = beams;
    if (beams) {
      toThreePos(cam.bus, this.headlights.position);
      toThreeQuat(cam.busQ, this.headlights.quaternion);
      this.headlights.position.add(this.tmpV.set(0, 0, -1).applyQuaternion(this.headlights.quaternion).multiplyScalar(this.busLength() / 2));
      for (const l of this.headlights.children) if (l.isSpotLight) l.intensity = this.quality.spots ? 60 : 0;
    }
    if (frame.inLevel && cam.bus && !this.course.start) this.course.start = toThreePos(cam.bus);
    this.env.splashes.visible = !!frame.rain && this.quality.splashes;
    this.env.follow(this.camera, this.rig.focus, dt);
  }

  /** A hit: the camera shakes and the obstacle nearest the bus is knocked aside (in the view only). */
  hit() {
    this.rig.shake();
    const bus = this.rig.focus;
    let best = null, bestD = 18;
    for (const obj of this.objects.values()) {
      if (obj.userData.kind !== 'obstacle' || obj.userData.knock) continue;
      const d = obj.position.distanceTo(bus);
      if (d < bestD) { best = obj; bestD = d; }
    }
    if (!best) return;
    const dir = new THREE.Vector3().subVectors(best.position, bus).setY(0);
    if (dir.lengthSq() < 1e-4) dir.set(1, 0, 0);
    dir.normalize();
    best.userData.knock = { t: 0, base: best.position.clone(), dir, spin: dir.x > 0 ? -0.35 : 0.35 };
    this.animated.add(best);
  }

  /** How far the bus is from its start to the finish, 0 to 1. */
  progress() {
    const { start, finish } = this.course;
    const bus = this.rig.focus;
    if (!start || !finish || !this.frame?.camera?.bus) return 0;
    const total = start.distanceTo(finish);
    if (total < 1) return 1;
    return Math.max(0, Math.min(1, (bus.z - start.z) / (finish.z - start.z)));
  }

  // Resolution follows the frame rate: when more than a few frames a second miss their slot, the canvas
  // draws fewer pixels (down to 60 % of the CSS size); after a few seconds without a miss it climbs back
  // to the quality's ratio.
  adapt(dt) {
    const a = this.rate || (this.rate = { missed: 0, clock: 0, calm: 0, ratio: this.renderer.getPixelRatio() });
    if (dt > 1.4 / 60) a.missed++;
    a.clock += dt;
    if (a.clock < 1) return;
    const max = this.maxRatio;
    let ratio = a.ratio;
    a.calm = a.missed === 0 ? a.calm + 1 : 0;
    if (a.missed > 2 && ratio > 0.6) ratio = Math.max(0.6, ratio - 0.2);
    else if (a.calm >= 3 && ratio < max) ratio = Math.min(max, ratio + 0.1);
    a.missed = 0;
    a.clock = 0;
    if (ratio !== a.ratio) {
      a.ratio = ratio;
      a.calm = 0;
      this.renderer.setPixelRatio(ratio);
      this.resize();
    }
  }

  /** The ghost of the best run at { x, y, z, heading, width, height, length } (the engine's axes), or
   * hidden (null). */
  setGhost(g) {
    this.ghost.visible = !!g;
    if (!g) return;
    this.ghost.userData.shape(g.width, g.height, g.length);
    // Engine to view: z mirrored, so a heading turns the other way.
    this.ghost.position.set(g.x, g.y, -g.z);
    this.ghost.rotation.set(0, -g.heading, 0);
  }

  busLength() {
    for (const o of this.objects.values()) {
      if (!o.userData.shape) continue;
      return o.userData.size[2] > 2 ? o.userData.size[2] : o.userData.shape.length;
    }
    return 12;
  }

  /** What the page shows of the view after a frame: the objects drawn, the last frame's draw calls and
   * triangles (shadow passes included), the canvas's pixel ratio and its limit, the quality in use, and
   * how far the bus has come (0..1). */
  report() {
    const r = this.renderer.info.render;
    return { objects: this.objects.size, drawCalls: r.calls, triangles: r.triangles, quality: this.qualityName,
      pixelRatio: this.renderer.getPixelRatio(), pixelRatioLimit: this.maxRatio, progress: this.progress(),
      drawn: this.drawn };
  }

  /** What the device's GPU tells of itself, for the first start's quality pick. */
  gpu() {
    let name = '';
    try {
      const gl = this.renderer.getContext();
      name = String(gl.getParameter(gl.RENDERER) || '');
      // Some browsers name only themselves there; the unmasked name is behind an extension.
      if (/^webkit webgl$/i.test(name)) {
        const ext = gl.getExtension('WEBGL_debug_renderer_info');
        if (ext) name = String(gl.getParameter(ext.UNMASKED_RENDERER_WEBGL) || name);
      }
    } catch { /* no name: the frames decide */ }
    return { gpu: name, maxTexture: this.renderer.capabilities?.maxTextureSize || 0 };
  }

  placeCamera(frame, dt) {
    this.rig.update(frame, dt, this.busLength());
  }
}
