// The four buses of the garage, each its own shape as its card describes it: the 10.4 m midi with two
// doors, the 12 m city bus with three doors and a roof cooler, the 18.1 m articulated electric bus with
// four doors and a bellows, the 13.6 m double-decker. The body is one merged mesh; the wheels turn with
// the speed and the front ones steer; head, tail, brake and reverse lights switch with the driving.
// Front toward -z (the engine's +z), right side toward +x, the ground at y = 0.
import * as THREE from '../../lib/three.module.min.js';
import { Kit } from '../render/kit.js';
import { BUS_PAINT, PAL, castsShadow } from '../render/palette.js';

const WHEEL_R = 0.5;
const MAX_STEER = 0.55;  // radians of the front wheels at full lock

// Garage order: length, height, the doors' centres and the axles' centres (metres from the front),
// the window rows, and where an articulated bus bends.
const SHAPES = [
  { length: 10.4, height: 3.1, doors: [1.3, 5.2], axles: [2.3, 7.9], rows: 1, pane: 1.35 },
  { length: 12.0, height: 3.15, doors: [1.3, 5.6, 9.9], axles: [2.5, 8.6], rows: 1, pane: 1.5, cooler: true },
  { length: 18.1, height: 3.1, doors: [1.3, 5.4, 9.6, 14.6], axles: [2.4, 8.9, 16.2], rows: 1, pane: 1.4, joint: 11.2, pods: true },
  { length: 13.6, height: 4.3, doors: [1.3, 6.4], axles: [2.5, 9.8, 11.2], rows: 2, pane: 1.45 },
];
const WIDTH = 2.55;

/** The shape of bus `index` (garage order). */
export const busShape = (index) => SHAPES[((index % 4) + 4) % 4];

let wheelGeometry = null;
function wheel() {
  if (wheelGeometry) return wheelGeometry;
  const k = new Kit();
  k.cyl(WHEEL_R, WHEEL_R, 0.34, PAL.tyre, 0, 0, 0, 10, 0, Math.PI / 2);
  k.cyl(0.3, 0.3, 0.36, PAL.rim, 0, 0, 0, 6, 0, Math.PI / 2);
  // A spoke across the hub so the turning shows.
  k.box(0.38, 0.08, 0.5, PAL.chrome, 0, 0, 0);
  wheelGeometry = k.build();
  return wheelGeometry;
}

// Side windows between the doors, pillars in the paint, on both sides, for one deck at height y0..y1.
function windows(k, s, paint, y0, y1, from, to) {
  const half = WIDTH / 2;
  const h = y1 - y0, y = (y0 + y1) / 2;
  k.box(WIDTH + 0.03, h, to - from, PAL.glass, 0, y, -s.length / 2 + (from + to) / 2);
  for (let z = from; z <= to + 0.01; z += s.pane) {
    k.box(WIDTH + 0.06, h, 0.14, paint.body, 0, y, -s.length / 2 + Math.min(z, to));
  }
  k.box(WIDTH + 0.05, 0.08, to - from, PAL.glassLight, 0, y1 - 0.1, -s.length / 2 + (from + to) / 2);
  return half;
}

function body(s, paint) {
  const k = new Kit();
  const L = s.length, H = s.height, z0 = -L / 2;
  const at = (d) => z0 + d;  // from the front
  const sections = s.joint ? [[0, s.joint - 0.5], [s.joint + 0.5, L]] : [[0, L]];
  for (const [a, b] of sections) {
    const len = b - a, mid = at((a + b) / 2);
    k.box(WIDTH, H - 0.45, len, paint.body, 0, 0.45 + (H - 0.45) / 2, mid);
    k.box(WIDTH + 0.04, 0.35, len - 0.1, paint.trim, 0, 0.55, mid);            // skirt
    k.box(WIDTH - 0.2, 0.12, len - 0.3, paint.roof, 0, H + 0.06, mid);          // roof
    const top = s.rows === 2 ? 2.05 : H - 0.25;
    windows(k, s, paint, 1.25, top, a + 2.3, b - 0.6);
    if (s.rows === 2) windows(k, s, paint, 2.65, H - 0.3, a + 0.5, b - 0.6);
    k.box(WIDTH + 0.05, 0.1, len - 0.2, paint.trim, 0, 1.05, mid);             // waist stripe
  }
  if (s.joint) {
    // The bellows: dark rings a little narrower than the body.
    for (let i = 0; i < 5; i++) k.box(WIDTH - 0.15, H - 0.6, 0.16, i % 2 ? 0x2a2a2a : 0x444444, 0, 0.3 + (H - 0.6) / 2 + 0.2, at(s.joint - 0.4 + i * 0.2));
  }
  // Windscreen (raked a little), the driver's side window, the rear window.
  // A double-decker's front has a windscreen for each deck, the paint between them.
  const screenTop = s.rows === 2 ? 2.25 : H - 0.25;
  k.box(WIDTH - 0.2, screenTop - 1.15, 0.08, PAL.glass, 0, (1.15 + screenTop) / 2, z0 - 0.02, 0, -0.05);
  k.box(WIDTH - 0.3, 0.06, 0.09, PAL.glassLight, 0, screenTop - 0.12, z0 - 0.03);
  if (s.rows === 2) k.box(WIDTH - 0.2, 1.0, 0.08, PAL.glass, 0, H - 0.95, z0 - 0.02);
  k.box(WIDTH + 0.03, H - 1.6, 1.9, PAL.glass, 0, 1.25 + (H - 1.6) / 2, at(1.2));
  k.box(WIDTH - 0.5, 0.9, 0.08, PAL.glass, 0, H - 0.9, -z0 + 0.02);
  // Doors on the right: glass leaves in a dark frame, a step below.
  for (const d of s.doors) {
    k.box(0.06, 2.45, 1.25, paint.trim, WIDTH / 2 + 0.02, 0.45 + 1.22, at(d));
    k.box(0.08, 2.25, 0.5, PAL.glassLight, WIDTH / 2 + 0.03, 0.5 + 1.15, at(d) - 0.29);
    k.box(0.08, 2.25, 0.5, PAL.glassLight, WIDTH / 2 + 0.03, 0.5 + 1.15, at(d) + 0.29);
  }
  // Bumpers, grille, mirrors, the destination sign's housing.
  k.box(WIDTH + 0.06, 0.35, 0.2, PAL.tyre, 0, 0.5, z0 - 0.05);
  k.box(WIDTH + 0.06, 0.35, 0.2, PAL.tyre, 0, 0.5, -z0 + 0.05);
  k.box(1.2, 0.3, 0.06, PAL.tyre, 0, 0.95, z0 - 0.03);
  for (const x of [-1, 1]) {
    k.box(0.06, 0.06, 0.45, PAL.tyre, x * (WIDTH / 2 + 0.2), H - 0.6, z0 + 0.25);
    k.box(0.08, 0.5, 0.24, PAL.tyre, x * (WIDTH / 2 + 0.42), H - 0.85, z0 + 0.05);
  }
  k.box(WIDTH - 0.4, 0.32, 0.1, PAL.tyre, 0, H - 0.3, z0 - 0.01);
  // Wheel arches.
  for (const a of s.axles) for (const x of [-1, 1]) k.box(0.1, 0.25, 1.35, paint.trim, x * (WIDTH / 2 + 0.01), 1.05, at(a));
  if (s.cooler) k.box(1.6, 0.3, 2.6, 0xd9dde2, 0, H + 0.25, at(5.5));
  if (s.pods) for (const d of [3, 8, 13.5]) k.box(1.9, 0.28, 2.4, 0xd0d4da, 0, H + 0.24, at(d));
  return k.build();
}

// The lamps: one glowing mesh (one draw call), each lamp a run of its vertices whose colour says whether
// it is lit; a lamp that is off keeps a dark lens. Recoloured only when a lamp switches.
const LAMP_COLOURS = {
  head: [0xd9d2bd, 0xffffff], tail: [0x8a1014, PAL.tailOn], brake: [0x5a0c0e, PAL.tailOn],
  reverse: [0x8f939a, PAL.reverse], sign: [0xffb84d, 0xffb84d],
};

function lights(s, into, materials) {
  const L = s.length, H = s.height, z0 = -L / 2;
  const k = new Kit();
  const runs = {};
  const lamp = (name, fill) => {
    const from = k.pos.length / 3;
    fill();
    runs[name] = { from, to: k.pos.length / 3, lit: null };
  };
  const sides = [-(WIDTH / 2 - 0.3), WIDTH / 2 - 0.3];
  lamp('head', () => { for (const x of sides) k.box(0.42, 0.22, 0.06, 0xffffff, x, 0.95, z0 - 0.06); });
  lamp('tail', () => { for (const x of sides) k.box(0.22, 0.5, 0.06, 0xffffff, x, 1.05, -z0 + 0.06); });
  lamp('brake', () => {
    for (const x of sides) k.box(0.24, 0.2, 0.07, 0xffffff, x, 1.42, -z0 + 0.07);
    k.box(0.9, 0.08, 0.07, 0xffffff, 0, H - 0.45, -z0 + 0.07);
  });
  lamp('reverse', () => { for (const x of sides) k.box(0.2, 0.16, 0.07, 0xffffff, x * 0.8, 0.72, -z0 + 0.07); });
  lamp('sign', () => k.box(WIDTH - 0.55, 0.22, 0.05, 0xffffff, 0, H - 0.3, z0 - 0.07));
  const mesh = new THREE.Mesh(k.build(), materials.glow);
  into.add(mesh);
  const colour = mesh.geometry.attributes.color;
  const c = new THREE.Color();
  const set = (name, lit) => {
    const run = runs[name];
    if (run.lit === lit) return;
    run.lit = lit;
    c.setHex(LAMP_COLOURS[name][lit ? 1 : 0]);
    for (let i = run.from; i < run.to; i++) colour.setXYZ(i, c.r, c.g, c.b);
    colour.needsUpdate = true;
  };
  for (const name of Object.keys(runs)) set(name, false);
  return { set };
}

/** Bus `index` of the garage as a group, with `update(car, dt, night)` to drive its wheels and lights. */
export function makeBus(index, materials) {
  const s = busShape(index);
  const paint = BUS_PAINT[((index % 4) + 4) % 4];
  const g = new THREE.Group();
  const shell = new THREE.Mesh(body(s, paint), materials.solid);
  shell.castShadow = true;
  shell.receiveShadow = true;
  g.add(shell);
  const lamp = lights(s, g, materials);
  // The wheels are one instanced mesh: each frame their matrices carry the roll and the front ones' steer.
  const spots = [];
  s.axles.forEach((a, i) => {
    for (const x of [-1, 1]) spots.push({ x: x * (WIDTH / 2 - 0.12), z: -s.length / 2 + a, steers: i === 0 });
  });
  const wheels = new THREE.InstancedMesh(wheel(), materials.solidInstanced, spots.length);
  castsShadow(wheels);
  wheels.receiveShadow = true;
  g.add(wheels);
  const m = new THREE.Matrix4(), turn = new THREE.Matrix4();
  let steerAngle = 0;
  const placeWheels = (roll) => {
    spots.forEach((w, i) => {
      m.makeRotationY(w.steers ? steerAngle : 0).multiply(turn.makeRotationX(roll)).setPosition(w.x, WHEEL_R, w.z);
      wheels.setMatrixAt(i, m);
    });
    wheels.instanceMatrix.needsUpdate = true;
  };
  placeWheels(0);
  wheels.computeBoundingSphere();
  let roll = 0;
  g.userData.shape = s;
  g.userData.update = (car, dt, night) => {
    const speed = car ? car.speed : 0;
    roll -= (speed * dt) / WHEEL_R;
    const steer = car ? -car.steer * MAX_STEER : 0;
    steerAngle += (steer - steerAngle) * Math.min(1, dt * 12);
    if (car) placeWheels(roll);
    const braking = !!car && ((car.throttle < -0.05 && speed > 0.3) || (car.throttle > 0.05 && speed < -0.3));
    lamp.set('brake', braking);
    lamp.set('tail', night || braking);
    lamp.set('reverse', !!car && speed < -0.3);
    lamp.set('head', night);
  };
  return g;
}
