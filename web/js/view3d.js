// The 3D view of the scene on screen, drawn with three.js from the frame's world objects and camera.
// The engine's world is left-handed (+z forward, +x right); three.js is right-handed, so z is mirrored:
// (x, y, z) -> (x, y, -z), and a rotation (x, y, z, w) -> (-x, -y, z, w).
import * as THREE from '../lib/three.module.min.js';
import * as quality from './quality.js';

// The four buses of the garage: their paint, in garage order.
export const BUS_COLOURS = [0xf2b705, 0x1e88e5, 0xe53935, 0x43a047];

const SKIES = {
  day: { sky: 0x8fc7ff, fog: 0xcfe6ff, near: 90, far: 420, sun: 1.6, hemi: 0.9, ground: 0x4f8a3a },
  dayRain: { sky: 0x8a98a8, fog: 0x9aa5b1, near: 40, far: 220, sun: 0.7, hemi: 0.7, ground: 0x3f6b33 },
  night: { sky: 0x0d1636, fog: 0x121a38, near: 30, far: 220, sun: 0.15, hemi: 0.45, ground: 0x1f3322 },
  nightRain: { sky: 0x0a1020, fog: 0x161c28, near: 20, far: 160, sun: 0.1, hemi: 0.4, ground: 0x1a2a1d },
};

const toThreePos = (p, out = new THREE.Vector3()) => out.set(p[0], p[1], -p[2]);
const toThreeQuat = (q, out = new THREE.Quaternion()) => out.set(-q[0], -q[1], q[2], q[3]);

function checkerTexture() {
  const c = document.createElement('canvas');
  c.width = 64; c.height = 16;
  const g = c.getContext('2d');
  for (let x = 0; x < 16; x++) for (let y = 0; y < 4; y++) {
    g.fillStyle = (x + y) % 2 ? '#111' : '#fff';
    g.fillRect(x * 4, y * 4, 4, 4);
  }
  const t = new THREE.CanvasTexture(c);
  t.magFilter = THREE.NearestFilter;
  return t;
}

// Lane marks on a transparent ground: edge lines and a dashed centre line, one dash per 6.8 m of a segment.
function roadTexture() {
  const c = document.createElement('canvas');
  c.width = 64; c.height = 128;
  const g = c.getContext('2d');
  g.fillStyle = '#f5f5f5';
  g.fillRect(2, 0, 2, 128);
  g.fillRect(60, 0, 2, 128);
  g.fillRect(31, 0, 2, 64);
  const t = new THREE.CanvasTexture(c);
  t.wrapT = THREE.RepeatWrapping;
  t.repeat.set(1, 3);
  t.anisotropy = 4;
  return t;
}

function stripeTexture() {
  const c = document.createElement('canvas');
  c.width = 32; c.height = 32;
  const g = c.getContext('2d');
  g.fillStyle = '#e65100'; g.fillRect(0, 0, 32, 32);
  g.fillStyle = '#fff';
  for (let i = -32; i < 64; i += 16) {
    g.beginPath(); g.moveTo(i, 0); g.lineTo(i + 8, 0); g.lineTo(i + 40, 32); g.lineTo(i + 32, 32); g.fill();
  }
  const t = new THREE.CanvasTexture(c);
  t.wrapS = t.wrapT = THREE.RepeatWrapping;
  return t;
}

export class View3D {
  constructor(canvas) {
    this.renderer = new THREE.WebGLRenderer({ canvas, antialias: false, powerPreference: 'high-performance' });
    this.scene = new THREE.Scene();
    this.camera = new THREE.PerspectiveCamera(60, 1, 0.1, 1500);
    this.objects = new Map();
    this.mat = {
      road: new THREE.MeshLambertMaterial({ color: 0x3b3d42 }),
      line: new THREE.MeshBasicMaterial({ color: 0xf5f5f5 }),
      obstacle: new THREE.MeshLambertMaterial({ map: stripeTexture() }),
      finish: new THREE.MeshBasicMaterial({ map: checkerTexture(), transparent: true, opacity: 0.95 }),
      post: new THREE.MeshLambertMaterial({ color: 0xdddddd }),
      glass: new THREE.MeshLambertMaterial({ color: 0x1b2a38 }),
      tyre: new THREE.MeshLambertMaterial({ color: 0x151515 }),
      walker: new THREE.MeshLambertMaterial({ color: 0x7e57c2 }),
      skin: new THREE.MeshLambertMaterial({ color: 0xf0c8a0 }),
      car: new THREE.MeshLambertMaterial({ color: 0x00897b }),
      mill: new THREE.MeshLambertMaterial({ color: 0xeeeeee }),
      cube: new THREE.MeshLambertMaterial({ color: 0xffb300 }),
      prop: new THREE.MeshLambertMaterial({ color: 0x8d6e63 }),
      interior: new THREE.MeshLambertMaterial({ color: 0x455a64 }),
      headlight: new THREE.MeshBasicMaterial({ color: 0xfff6d0 }),
      taillight: new THREE.MeshBasicMaterial({ color: 0xff2020 }),
      building: new THREE.MeshLambertMaterial({ color: 0xb0a89c }),
      buildingNight: new THREE.MeshLambertMaterial({ color: 0x2a2f3a, emissive: 0x3a3020 }),
      stand: new THREE.MeshLambertMaterial({ color: 0x9e9e9e }),
    };
    this.box = new THREE.BoxGeometry(1, 1, 1);
    this.roadTop = new THREE.PlaneGeometry(1, 1);
    this.mat.roadMarks = new THREE.MeshLambertMaterial({ map: roadTexture(), transparent: true });
    this.busMaterials = BUS_COLOURS.map((c) => new THREE.MeshLambertMaterial({ color: c }));

    this.hemi = new THREE.HemisphereLight(0xdfefff, 0x3a4a2a, 0.9);
    this.sun = new THREE.DirectionalLight(0xfff1d6, 1.6);
    this.sun.position.set(-60, 120, 40);
    this.scene.add(this.hemi, this.sun, this.sun.target);
    this.ground = new THREE.Mesh(new THREE.PlaneGeometry(4000, 4000), new THREE.MeshLambertMaterial({ color: 0x4f8a3a }));
    this.ground.rotation.x = -Math.PI / 2;
    this.ground.position.y = -0.3;
    this.scene.add(this.ground);
    this.scene.fog = new THREE.Fog(0xcfe6ff, 90, 420);
    this.rain = this.makeRain();
    this.scene.add(this.rain);
    this.garage = this.makeGarage();
    this.scene.add(this.garage);
    this.headlights = this.makeHeadlights();
    this.chase = { pos: new THREE.Vector3(), look: new THREE.Vector3(), init: false };
    this.tmpV = new THREE.Vector3();
    this.tmpQ = new THREE.Quaternion();
    this.applyQuality(quality.get());
    quality.onChange((q) => this.applyQuality(q));
    this.resize();
    window.addEventListener('resize', () => this.resize());
  }

  // The graphics screen's choice: the most pixels drawn per CSS pixel, the sun's shadows, how far the
  // view reaches (the camera's far plane and the fog).
  applyQuality(q) {
    this.maxRatio = Math.min(window.devicePixelRatio || 1, q.pixelRatio);
    this.rate = null;
    this.renderer.setPixelRatio(this.maxRatio);
    this.drawDistance = q.drawDistance;
    this.camera.far = Math.max(q.drawDistance * 1.5, 100);
    this.camera.updateProjectionMatrix();
    this.skyKey = null;  // the fog is set again with the sky on the next frame
    this.shadows = q.shadows;
    this.renderer.shadowMap.enabled = q.shadows;
    this.sun.castShadow = q.shadows;
    if (q.shadows) {
      const c = this.sun.shadow.camera;
      c.left = c.bottom = -80;
      c.right = c.top = 80;
      c.far = 400;
      c.updateProjectionMatrix();
      this.sun.shadow.mapSize.set(1024, 1024);
    }
    this.ground.receiveShadow = q.shadows;
    for (const obj of this.objects.values()) this.castShadows(obj);
    this.resize();
  }

  castShadows(obj) {
    obj.traverse((m) => {
      if (m.isMesh) m.castShadow = m.receiveShadow = this.shadows;
    });
  }

  resize() {
    const w = window.innerWidth, h = window.innerHeight;
    this.renderer.setSize(w, h, false);
    this.camera.aspect = w / Math.max(h, 1);
    this.camera.updateProjectionMatrix();
  }

  // Rain: short falling streaks in a box that follows the camera.
  makeRain() {
    const n = 1200;
    const pos = new Float32Array(n * 6);
    for (let i = 0; i < n; i++) {
      const x = (Math.random() - 0.5) * 60, y = Math.random() * 25, z = (Math.random() - 0.5) * 60;
      pos.set([x, y, z, x + 0.05, y + 0.6, z], i * 6);
    }
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.BufferAttribute(pos, 3));
    const lines = new THREE.LineSegments(g, new THREE.LineBasicMaterial({ color: 0x9fb8e0, transparent: true, opacity: 0.55 }));
    lines.visible = false;
    lines.frustumCulled = false;
    return lines;
  }

  makeGarage() {
    const g = new THREE.Group();
    const stand = new THREE.Mesh(new THREE.CylinderGeometry(5.5, 5.8, 0.3, 40), this.mat.stand);
    stand.position.y = -0.15;
    g.add(stand);
    g.visible = false;
    return g;
  }

  makeHeadlights() {
    const group = new THREE.Group();
    for (const x of [-0.8, 0.8]) {
      const spot = new THREE.SpotLight(0xfff2c0, 0, 60, 0.5, 0.5, 1.2);
      spot.position.set(x, 1.2, 0);
      spot.target.position.set(x, 0, -25);
      group.add(spot, spot.target);
    }
    group.visible = false;
    this.scene.add(group);
    return group;
  }

  // A bus: body in its paint, a window band, wheels; its front is toward -z (the engine's +z).
  makeBus(index, size) {
    const g = new THREE.Group();
    const len = size[2] > 2 ? size[2] : [10.4, 12.0, 18.1, 13.6][index] || 12;
    const width = size[0] > 1 ? size[0] : 2.55;
    const height = index === 3 ? 4.2 : 3.1;
    const body = new THREE.Mesh(this.box, this.busMaterials[index % 4]);
    body.scale.set(width, height - 0.5, len);
    body.position.y = 0.5 + (height - 0.5) / 2;
    const band = new THREE.Mesh(this.box, this.mat.glass);
    band.scale.set(width + 0.04, 0.9, len - 1.2);
    band.position.y = height - 1.0;
    const front = new THREE.Mesh(this.box, this.mat.glass);
    front.scale.set(width - 0.3, 1.4, 0.06);
    front.position.set(0, height - 1.2, -len / 2 - 0.01);
    const rear = new THREE.Mesh(this.box, this.mat.glass);
    rear.scale.set(width - 0.5, 1.0, 0.06);
    rear.position.set(0, height - 1.1, len / 2 + 0.01);
    g.add(body, band, front, rear);
    for (const x of [-width / 2 + 0.25, width / 2 - 0.25]) {
      const tail = new THREE.Mesh(this.box, this.mat.taillight);
      tail.scale.set(0.3, 0.5, 0.06);
      tail.position.set(x, 1.1, len / 2 + 0.02);
      const head = new THREE.Mesh(this.box, this.mat.headlight);
      head.scale.set(0.45, 0.3, 0.06);
      head.position.set(x, 1.0, -len / 2 - 0.02);
      g.add(tail, head);
    }
    if (index === 3) {
      const upper = new THREE.Mesh(this.box, this.mat.glass);
      upper.scale.set(width + 0.04, 0.8, len - 1.2);
      upper.position.y = height - 2.3;
      g.add(upper);
    }
    const wheel = new THREE.CylinderGeometry(0.5, 0.5, 0.4, 14);
    for (const z of [-len / 2 + 2, len / 2 - 2]) for (const x of [-width / 2, width / 2]) {
      const w = new THREE.Mesh(wheel, this.mat.tyre);
      w.rotation.z = Math.PI / 2;
      w.position.set(x, 0.5, z);
      g.add(w);
    }
    return g;
  }

  makeObject(o) {
    const s = o.s;
    const m = (mat, sx, sy, sz, y = 0) => {
      const mesh = new THREE.Mesh(this.box, mat);
      mesh.scale.set(sx, sy, sz);
      mesh.position.y = y;
      return mesh;
    };
    const g = new THREE.Group();
    switch (o.k) {
      case 'road': {
        // The segment is a slab whose top is the driving surface; the lane marks are its texture.
        g.add(m(this.mat.road, s[0], s[1], s[2] + 0.3, 0));
        const top = new THREE.Mesh(this.roadTop, this.mat.roadMarks);
        top.scale.set(s[0], s[2] + 0.3, 1);
        top.rotation.x = -Math.PI / 2;
        top.position.y = s[1] / 2 + 0.005;
        g.add(top);
        break;
      }
      case 'obstacle': g.add(m(this.mat.obstacle, s[0], s[1], s[2])); break;
      case 'finish': {
        g.add(m(this.mat.finish, s[0], 0.05, Math.max(s[2], 1.5), -s[1] / 2 + 0.07));
        for (const x of [-s[0] / 2, s[0] / 2]) {
          const post = m(this.mat.post, 0.4, 6, 0.4, -s[1] / 2 + 3);
          post.position.x = x;
          g.add(post);
        }
        g.add(m(this.mat.finish, s[0], 1.2, 0.2, -s[1] / 2 + 6));
        break;
      }
      case 'kerb': break;  // the road's edges stand for themselves
      case 'bus':
      case 'garageBus': {
        const bus = this.makeBus(o.i ?? 0, s);
        // The garage shows scale models on a stand the camera circles closely.
        if (this.inMenu) bus.scale.setScalar(0.6);
        g.add(bus);
        break;
      }
      case 'interior': g.add(m(this.mat.interior, 2.3, 0.1, 8, 0.6)); break;
      case 'walker': {
        g.add(m(this.mat.walker, 0.5, 1.1, 0.35, 0.85));
        g.add(m(this.mat.skin, 0.3, 0.3, 0.3, 1.6));
        g.add(m(this.mat.tyre, 0.4, 0.6, 0.3, 0.3));
        break;
      }
      case 'car': g.add(m(this.mat.car, 1.8, 1.2, 4, 0.6), m(this.mat.glass, 1.7, 0.5, 2, 1.4)); break;
      case 'windmill': {
        const tower = new THREE.Mesh(new THREE.CylinderGeometry(0.5, 1.0, 12, 10), this.mat.mill);
        tower.position.y = 6;
        g.add(tower);
        break;
      }
      case 'blades': for (let k = 0; k < 3; k++) {
        const blade = m(this.mat.mill, 0.5, 7, 0.15, 0);
        const arm = new THREE.Group();
        blade.position.y = 3.5;
        arm.add(blade);
        arm.rotation.z = (k * 2 * Math.PI) / 3;
        g.add(arm);
      } break;
      case 'cube': g.add(m(this.mat.cube, 1, 1, 1, 0)); break;
      case 'prop': g.add(m(this.mat.prop, 2, 2.5, 2, 1.25)); break;
      case 'walls': g.add(this.makeTown(o.i === 1)); break;
      case 'headlight': g.add(m(this.mat.headlight, 0.3, 0.2, 0.05, 0)); break;
      case 'taillight': g.add(m(this.mat.taillight, 2.2, 0.15, 0.05, 0)); break;
      default: g.add(m(this.mat.prop, 1, 1, 1, 0.5));
    }
    return g;
  }

  // The town beside every road: rows of houses along both sides, lit windows at night.
  // One instanced mesh: a single draw call for the whole town.
  makeTown(night) {
    const mat = night ? this.mat.buildingNight : this.mat.building;
    const places = [];
    let seed = 7;
    const rnd = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    for (let z = -40; z < 900; z += 22) for (const side of [-1, 1]) {
      const h = 6 + rnd() * 18;
      places.push([10 + rnd() * 6, h, 12 + rnd() * 6, side * (48 + rnd() * 20), h / 2, -z]);
    }
    const town = new THREE.InstancedMesh(this.box, mat, places.length);
    const m = new THREE.Matrix4();
    places.forEach(([sx, sy, sz, x, y, z], i) => {
      m.makeScale(sx, sy, sz).setPosition(x, y, z);
      town.setMatrixAt(i, m);
    });
    town.computeBoundingSphere();
    return town;
  }

  /** Draws one frame of the scene. */
  render(frame, dt) {
    const inWorld = frame.scene !== 'Splash';
    this.inMenu = frame.scene === 'MainMenu';
    this.renderer.domElement.style.visibility = inWorld ? 'visible' : 'hidden';
    if (!inWorld) return;
    const key = (frame.night ? 'night' : 'day') + (frame.rain ? 'Rain' : '');
    const sky = SKIES[key];
    if (this.skyKey !== key) {
      this.skyKey = key;
      this.scene.background = new THREE.Color(sky.sky);
      this.scene.fog.color.setHex(sky.fog);
      this.scene.fog.near = sky.near;
      this.scene.fog.far = Math.min(sky.far, this.drawDistance);
      this.scene.fog.near = Math.min(sky.near, this.scene.fog.far * 0.5);
      this.sun.intensity = sky.sun;
      this.hemi.intensity = sky.hemi;
      this.ground.material.color.setHex(sky.ground);
    }
    // The frame brings only what is new or moved, and the ids of what went; a reset starts afresh.
    if (frame.reset) {
      for (const obj of this.objects.values()) this.scene.remove(obj);
      this.objects.clear();
    }
    for (const id of frame.gone) {
      const obj = this.objects.get(id);
      if (obj) {
        this.scene.remove(obj);
        this.objects.delete(id);
      }
    }
    for (const o of frame.world) {
      let obj = this.objects.get(o.id);
      if (!obj || obj.userData.kind !== o.k) {
        if (obj) this.scene.remove(obj);
        obj = this.makeObject(o);
        if (this.shadows) this.castShadows(obj);
        obj.userData = { kind: o.k, size: o.s };
        this.objects.set(o.id, obj);
        this.scene.add(obj);
      }
      toThreePos(o.p, obj.position);
      toThreeQuat(o.q, obj.quaternion);
    }
    this.garage.visible = frame.scene === 'MainMenu';
    this.placeCamera(frame, dt);
    this.rain.visible = !!frame.rain;
    if (frame.rain) this.fall(dt);
    const bus = frame.camera.bus;
    const lit = frame.night && bus && [...this.objects.values()].some((o) => o.userData.kind === 'headlight');
    this.headlights.visible = !!lit;
    if (lit) {
      toThreePos(bus, this.headlights.position);
      toThreeQuat(frame.camera.busQ, this.headlights.quaternion);
      this.headlights.position.add(this.tmpV.set(0, 0, -1).applyQuaternion(this.headlights.quaternion).multiplyScalar(this.busLength() / 2));
      for (const l of this.headlights.children) if (l.isSpotLight) l.intensity = 40;
    }
    this.renderer.render(this.scene, this.camera);
    this.adapt(dt);
  }

  // Resolution follows the frame rate: when more than a few frames a second miss their slot, the canvas
  // draws fewer pixels (down to 60 % of the CSS size); after a few seconds without a miss it climbs back.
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

  busLength() {
    for (const o of this.objects.values()) if (o.userData.kind === 'bus' && o.userData.size[2] > 2) return o.userData.size[2];
    return 12;
  }

  /** How many world objects are drawn. */
  get objectCount() { return this.objects.size; }

  fall(dt) {
    const pos = this.rain.geometry.attributes.position;
    const a = pos.array;
    for (let i = 1; i < a.length; i += 6) {
      a[i] -= 22 * dt;
      if (a[i] < 0) a[i] += 25;
      a[i + 3] = a[i] + 0.6;
    }
    pos.needsUpdate = true;
    this.rain.position.set(this.camera.position.x, 0, this.camera.position.z);
  }

  placeCamera(frame, dt) {
    const cam = frame.camera;
    const fov = cam.fov ?? 60;
    if (this.camera.fov !== fov) {
      this.camera.fov = fov;
      this.camera.updateProjectionMatrix();
    }
    if (cam.mode === 'chase' && cam.bus) {
      const busPos = toThreePos(cam.bus, new THREE.Vector3());
      const q = toThreeQuat(cam.busQ, this.tmpQ);
      const back = new THREE.Vector3(0, 0, 1).applyQuaternion(q);
      const len = this.busLength();
      const want = busPos.clone().addScaledVector(back, len * 0.6 + 9).add(new THREE.Vector3(0, 5.5, 0));
      const look = busPos.clone().addScaledVector(back, -8).add(new THREE.Vector3(0, 1.5, 0));
      const k = this.chase.init ? 1 - Math.exp(-dt * 5) : 1;
      this.chase.pos.lerp(want, k);
      this.chase.look.lerp(look, k);
      this.chase.init = true;
      this.camera.position.copy(this.chase.pos);
      this.camera.lookAt(this.chase.look);
      return;
    }
    this.chase.init = false;
    if (!cam.p) {
      this.camera.position.set(0, 8, 20);
      this.camera.lookAt(0, 0, 0);
      return;
    }
    toThreePos(cam.p, this.camera.position);
    if (cam.mode === 'cut' && cam.bus) {
      this.camera.lookAt(toThreePos(cam.bus, this.tmpV));
    } else {
      toThreeQuat(cam.q, this.camera.quaternion);
    }
  }
}
