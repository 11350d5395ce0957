// What stands in and beside the road: road-works barriers with cones and crates for the obstacles, the
// finish gate with its banner, cars with wheels, walkers with a walk cycle, windmills with sails.
// Each is built for the size the game gives its box, centred as the game centres it.
import * as THREE from '../../lib/three.module.min.js';
import { Kit, makeCanvas } from '../render/kit.js';
import { PAL, castsShadow } from '../render/palette.js';

const solidMesh = (kit, materials, shadow = true) => {
  const m = new THREE.Mesh(kit.build(), materials.solid);
  m.castShadow = shadow;
  m.receiveShadow = true;
  return m;
};

function crate(k, size, x, y, z, turn = 0) {
  k.box(size, size, size, PAL.crate, x, y + size / 2, z, turn);
  for (const dy of [0.08, size - 0.08]) k.box(size + 0.04, 0.1, size + 0.04, PAL.crateDark, x, y + dy, z, turn);
  k.box(size + 0.03, size - 0.1, 0.1, PAL.crateDark, x, y + size / 2, z, turn);
}

function cone(k, x, y, z) {
  k.box(0.5, 0.06, 0.5, 0x222222, x, y + 0.03, z);
  k.cyl(0.04, 0.24, 0.75, PAL.cone, x, y + 0.43, z, 8);
  k.cyl(0.12, 0.16, 0.12, PAL.barrierWhite, x, y + 0.45, z, 8);
}

/** An obstacle: a wide one is a road-works barrier with cones before it, a narrow one a stack of crates. */
export function makeObstacle(s, materials) {
  const [w, h, d] = s;
  const k = new Kit();
  const y0 = -h / 2;
  if (w > 3) {
    // Striped panels on legs across the width, cones in a row before them, a warning sign on top.
    const panels = Math.max(1, Math.round(w / 2));
    const pw = w / panels;
    for (let i = 0; i < panels; i++) {
      const x = -w / 2 + pw * (i + 0.5);
      for (let st = 0; st < 5; st++) {
        k.box(pw / 5 - 0.02, 0.36, 0.12, st % 2 ? PAL.barrierWhite : PAL.barrier, x - pw / 2 + pw / 10 + (st * pw) / 5, y0 + 1.0, 0);
      }
      k.box(pw - 0.1, 0.28, 0.1, PAL.barrierWhite, x, y0 + 0.5, 0);
      for (const lx of [-pw / 2 + 0.15, pw / 2 - 0.15]) {
        k.box(0.08, 1.2, 0.08, PAL.pole, x + lx, y0 + 0.6, 0);
        k.box(0.12, 0.06, 0.9, PAL.pole, x + lx, y0 + 0.03, 0);
      }
      k.box(0.16, 0.16, 0.16, 0xffc400, x, y0 + 1.27, 0);
    }
    for (let x = -w / 2 + 0.5; x < w / 2; x += 1.6) cone(k, x, y0, -d / 2 + 0.4);
    k.box(0.06, 1.4, 0.06, PAL.pole, 0, y0 + 0.7 + 0.6, 0.3);
    k.cyl(0.01, 0.55, 0.06, 0xffffff, 0, y0 + 2.3, 0.32, 3, Math.PI / 2);
    k.cyl(0.01, 0.45, 0.07, PAL.signRed, 0, y0 + 2.28, 0.33, 3, Math.PI / 2);
  } else {
    crate(k, 1.0, -w / 4, y0, -d / 4, 0.1);
    crate(k, 1.0, w / 4, y0, d / 5, -0.15);
    crate(k, 0.9, 0, y0 + 1.0, 0, 0.3);
    cone(k, -w / 2, y0, -d / 2 - 0.3);
    cone(k, w / 2, y0, -d / 2 - 0.3);
  }
  return solidMesh(k, materials);
}

/** One of the little crates of the level's side (the game's cubes). */
export function makeCrate(materials) {
  const k = new Kit();
  crate(k, 1, 0, -0.5, 0);
  return solidMesh(k, materials);
}

/** The prop a trigger sets going: a kiosk. */
export function makeKiosk(materials) {
  const k = new Kit();
  k.box(2, 2.2, 2, 0x2a9d8f, 0, 1.1, 0);
  k.box(2.4, 0.15, 2.4, 0xf7f3ea, 0, 2.3, 0);
  k.box(1.6, 0.9, 0.05, PAL.glass, 0, 1.4, -1.01);
  return solidMesh(k, materials);
}

function bannerTexture() {
  const c = makeCanvas(256, 64);
  const g = c.getContext('2d');
  for (let x = 0; x < 16; x++) for (let y = 0; y < 2; y++) {
    g.fillStyle = (x + y) % 2 ? '#111' : '#fff';
    g.fillRect(x * 16, y * 8, 16, 8);
    g.fillRect(x * 16, 48 + y * 8, 16, 8);
  }
  g.fillStyle = '#d62828';
  g.fillRect(0, 16, 256, 32);
  g.fillStyle = '#fff';
  g.font = 'bold 28px sans-serif';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText('FINISH', 128, 33);
  const t = new THREE.CanvasTexture(c);
  t.colorSpace = THREE.SRGBColorSpace;
  t.anisotropy = 4;
  return t;
}

function checker() {
  const c = makeCanvas(64, 8);
  const g = c.getContext('2d');
  for (let x = 0; x < 16; x++) for (let y = 0; y < 2; y++) {
    g.fillStyle = (x + y) % 2 ? '#161616' : '#f5f5f5';
    g.fillRect(x * 4, y * 4, 4, 4);
  }
  const t = new THREE.CanvasTexture(c);
  t.magFilter = THREE.NearestFilter;
  return t;
}

let finishTextures = null;

/** The finish: a gate over the road with a banner, and a chequered line on the road. */
export function makeFinish(s, materials) {
  finishTextures ??= { banner: bannerTexture(), line: checker() };
  const [w, h] = s;
  const y0 = -h / 2;
  const g = new THREE.Group();
  const k = new Kit();
  for (const x of [-w / 2 - 0.4, w / 2 + 0.4]) {
    k.box(0.6, 6.6, 0.6, PAL.gate, x, y0 + 3.3, 0);
    k.box(0.7, 0.4, 0.7, PAL.gateRed, x, y0 + 0.2, 0);
    k.box(0.7, 0.3, 0.7, PAL.gateRed, x, y0 + 6.6, 0);
  }
  k.box(w + 1.6, 0.25, 0.5, PAL.gate, 0, y0 + 6.85, 0);
  g.add(solidMesh(k, materials));
  const banner = new THREE.Mesh(new THREE.PlaneGeometry(w * 0.8, w * 0.2),
    new THREE.MeshBasicMaterial({ map: finishTextures.banner, side: THREE.DoubleSide }));
  banner.position.set(0, y0 + 6.7 - w * 0.1, 0);
  g.add(banner);
  const line = new THREE.Mesh(new THREE.PlaneGeometry(w, 1.6),
    new THREE.MeshLambertMaterial({ map: finishTextures.line, polygonOffset: true, polygonOffsetFactor: -2 }));
  line.rotation.x = -Math.PI / 2;
  line.position.y = y0 + 0.03;
  line.receiveShadow = true;
  g.add(line);
  return g;
}

/** A small car: body, cabin, four wheels; front toward -z. */
export function makeCar(materials, paint = PAL.car[0]) {
  const k = new Kit();
  k.box(1.8, 0.6, 4.1, paint, 0, 0.6, 0);
  k.box(1.6, 0.55, 2.1, paint, 0, 1.17, 0.25);
  k.box(1.64, 0.42, 1.9, PAL.glass, 0, 1.17, 0.25);
  k.box(1.84, 0.18, 0.15, PAL.tyre, 0, 0.45, -2.05);
  k.box(1.84, 0.18, 0.15, PAL.tyre, 0, 0.45, 2.05);
  for (const x of [-0.62, 0.62]) {
    k.box(0.3, 0.14, 0.06, PAL.head, x, 0.72, -2.06);
    k.box(0.3, 0.14, 0.06, PAL.tail, x, 0.72, 2.06);
  }
  for (const z of [-1.3, 1.3]) for (const x of [-0.85, 0.85]) {
    k.cyl(0.34, 0.34, 0.24, PAL.tyre, x, 0.34, z, 8, 0, Math.PI / 2);
    k.cyl(0.18, 0.18, 0.26, PAL.rim, x, 0.34, z, 6, 0, Math.PI / 2);
  }
  return solidMesh(k, materials);
}

// A walker is one instanced mesh of a white box hanging from its top: the body's boxes stand still, the
// legs and arms swing; each instance brings its colour, so a walker is one draw call.
let partGeometry = null;
const BODY = [
  { x: 0, y: 1.2, z: 0, w: 0.44, h: 0.66, d: 0.26, colour: null },  // the shirt: each walker's own
  { x: 0, y: 0.86, z: 0, w: 0.46, h: 0.14, d: 0.28, colour: PAL.trousers },
  { x: 0, y: 1.72, z: 0, w: 0.26, h: 0.28, d: 0.26, colour: PAL.skin },
  { x: 0, y: 1.88, z: 0.01, w: 0.28, h: 0.1, d: 0.28, colour: PAL.hair },
];
const LIMBS = [
  { x: -0.11, y: 0.82, h: 0.8, w: 0.17, colour: PAL.trousers },
  { x: 0.11, y: 0.82, h: 0.8, w: 0.17, colour: PAL.trousers },
  { x: -0.29, y: 1.5, h: 0.62, w: 0.12, colour: PAL.skin },
  { x: 0.29, y: 1.5, h: 0.62, w: 0.12, colour: PAL.skin },
];

/** A walker: body and head in a shirt of the palette, legs and arms that swing as it moves. */
export function makeWalker(materials, shirt) {
  const g = new THREE.Group();
  partGeometry ??= new Kit().box(1, 1, 1, 0xffffff, 0, -0.5, 0).build();
  const parts = new THREE.InstancedMesh(partGeometry, materials.solidTinted, BODY.length + LIMBS.length);
  parts.receiveShadow = true;
  const colour = new THREE.Color();
  const m = new THREE.Matrix4(), s = new THREE.Matrix4();
  BODY.forEach((b, i) => {
    parts.setColorAt(i, colour.setHex(b.colour ?? shirt));
    parts.setMatrixAt(i, m.makeScale(b.w, b.h, b.d).setPosition(b.x, b.y + b.h / 2, b.z));
  });
  LIMBS.forEach((l, i) => parts.setColorAt(BODY.length + i, colour.setHex(l.colour)));
  castsShadow(parts);
  g.add(parts);
  const pose = (swing) => {
    LIMBS.forEach((l, i) => {
      const a = i < 2 ? (i === 0 ? swing : -swing) : (i === 2 ? -swing : swing) * 0.8;
      m.makeRotationX(a).multiply(s.makeScale(l.w, l.h, l.w * 1.1)).setPosition(l.x, l.y, 0);
      parts.setMatrixAt(BODY.length + i, m);
    });
    parts.instanceMatrix.needsUpdate = true;
  };
  pose(0);
  parts.computeBoundingSphere();
  let phase = 0;
  const last = new THREE.Vector3(NaN, 0, 0);
  g.userData.update = (obj, dt) => {
    const moved = Number.isNaN(last.x) ? 0 : obj.position.distanceTo(last);
    last.copy(obj.position);
    const speed = dt > 0 ? moved / dt : 0;
    phase += moved * 3.2;
    pose(Math.min(speed, 2) * 0.3 * Math.sin(phase));
  };
  return g;
}

/** A windmill's tower with its cap; its sails are the `blades` object, turned by the game. */
export function makeWindmill(materials) {
  const k = new Kit();
  k.cyl(2.0, 3.0, 10.5, PAL.mill, 0, 5.25, 0, 8);
  k.cyl(0.1, 2.4, 3, PAL.millRoof, 0, 12, 0, 8);
  k.box(1.2, 1.8, 0.1, 0x5b3a29, 0, 0.9, -2.75);
  for (const y of [4, 7.5]) k.box(0.8, 0.9, 0.1, PAL.glass, 0, y, -2.35);
  k.box(6, 0.2, 1.6, 0x8b5a3c, 0, 3, -1.5);
  return solidMesh(k, materials);
}

/** The windmill's four sails round the hub (in the plane facing -z). */
export function makeSails(materials) {
  const k = new Kit();
  k.cyl(0.35, 0.35, 0.8, 0x5b3a29, 0, 0, 0, 8, Math.PI / 2);
  for (let i = 0; i < 4; i++) {
    const a = (i * Math.PI) / 2;
    const c = Math.cos(a), s = Math.sin(a);
    k.box(0.18, 6.4, 0.14, 0x6d4c41, -s * 3.2, c * 3.2, -0.4, 0, 0, a);
    k.box(1.3, 4.8, 0.06, 0xf1e8d8, -s * 3.8 + c * 0.75, c * 3.8 + s * 0.75, -0.45, 0, 0, a);
  }
  return solidMesh(k, materials);
}
