// The town beside the road: rows of houses and blocks whose facades are a canvas texture of floors and
// bays (windows lit at random at night), trees and signs. Each family is one instanced mesh.
import * as THREE from '../../lib/three.module.min.js';
import { Kit, makeCanvas } from '../render/kit.js';
import { PAL, castsShadow } from '../render/palette.js';

// Four bays by four floors of windows; lit: the same grid with a few warm windows, for the night.
function facadeTextures() {
  const make = (lit) => {
    const c = makeCanvas(128, 128);
    const g = c.getContext('2d');
    g.fillStyle = lit ? '#000' : '#fff';
    g.fillRect(0, 0, 128, 128);
    let seed = 11;
    const rnd = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    for (let fy = 0; fy < 4; fy++) for (let bx = 0; bx < 4; bx++) {
      const on = rnd() < 0.45;
      if (lit) g.fillStyle = on ? (rnd() < 0.5 ? '#ffd27a' : '#ffe9b0') : '#000';
      else g.fillStyle = '#3c4f63';
      g.fillRect(bx * 32 + 8, fy * 32 + 7, 16, 19);
      if (!lit) {
        g.fillStyle = '#9fb6c9';
        g.fillRect(bx * 32 + 8, fy * 32 + 7, 16, 3);
        g.fillStyle = '#d9d3c7';
        g.fillRect(bx * 32 + 6, fy * 32 + 26, 20, 3);
      }
    }
    const t = new THREE.CanvasTexture(c);
    t.wrapS = t.wrapT = THREE.RepeatWrapping;
    t.colorSpace = lit ? THREE.NoColorSpace : THREE.SRGBColorSpace;
    return t;
  };
  return { day: make(false), lit: make(true) };
}

// A box whose sides repeat the facade `bays` x `floors` times (4 of each per texture) and whose roof
// and floor take the plain wall in the texture's corner.
function buildingGeometry(w, h, d, floors) {
  const g = new THREE.BoxGeometry(w, h, d);
  const uv = g.attributes.uv;
  for (let face = 0; face < 6; face++) {
    const across = face < 2 ? d : w;
    for (let v = face * 4; v < face * 4 + 4; v++) {
      if (face === 2 || face === 3) uv.setXY(v, 0.01, 0.01);
      else uv.setXY(v, (uv.getX(v) * Math.max(1, Math.round(across / 3.2))) / 4, (uv.getY(v) * floors) / 4);
    }
  }
  g.translate(0, h / 2, 0);
  return g;
}

// Three kinds of building: two-floor houses, four-floor blocks, seven-floor towers.
const KINDS = [
  { w: 10, h: 6.4, d: 10, floors: 2 },
  { w: 14, h: 12.8, d: 12, floors: 4 },
  { w: 12, h: 22.4, d: 12, floors: 7 },
];

function tree() {
  const k = new Kit();
  k.cyl(0.18, 0.28, 2.4, PAL.trunk, 0, 1.2, 0, 6);
  k.ball(1.7, PAL.leaf, 0, 3.4, 0, 1.1);
  k.ball(1.2, PAL.leafLight, 0.5, 4.5, 0.3);
  return k.build();
}

/** Builds the town's instanced meshes into a group (`night` lights the windows). */
export function makeTown(materials, night) {
  const group = new THREE.Group();
  const tex = facadeTextures();
  const lists = KINDS.map(() => []);
  const trees = [];
  let seed = 7;
  const rnd = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  for (let z = -60; z < 1300; z += 16) for (const side of [-1, 1]) {
    const kind = rnd() < 0.45 ? 0 : rnd() < 0.7 ? 1 : 2;
    lists[kind].push([side * (46 + rnd() * 6 + KINDS[kind].d / 2), -z, rnd(), Math.floor(rnd() * PAL.wall.length)]);
    if (rnd() < 0.8) trees.push([side * (37 + rnd() * 3), -z - 8 + rnd() * 4, 0.8 + rnd() * 0.5]);
    if (rnd() < 0.35) trees.push([side * (18 + rnd() * 20), -z - rnd() * 10, 0.8 + rnd() * 0.6]);
  }
  const m = new THREE.Matrix4();
  const colour = new THREE.Color();
  KINDS.forEach((kind, i) => {
    const mat = new THREE.MeshLambertMaterial({ map: tex.day, emissive: night ? 0xffffff : 0x000000,
      emissiveMap: tex.lit, emissiveIntensity: night ? 1 : 0 });
    if (!night) mat.emissiveMap = null;
    const mesh = new THREE.InstancedMesh(buildingGeometry(kind.w, kind.h, kind.d, kind.floors), mat, lists[i].length);
    lists[i].forEach(([x, z, r, c], j) => {
      m.makeScale(1, 0.9 + r * 0.2, 1).setPosition(x, -0.3, z);
      mesh.setMatrixAt(j, m);
      colour.setHex(PAL.wall[c]);
      if (night) colour.multiplyScalar(0.55);
      mesh.setColorAt(j, colour);
    });
    castsShadow(mesh);
    mesh.receiveShadow = true;
    mesh.computeBoundingSphere();
    group.add(mesh);
  });
  const woods = new THREE.InstancedMesh(tree(), materials.solidInstanced, trees.length);
  trees.forEach(([x, z, s], j) => {
    m.makeScale(s, s, s).setPosition(x, -0.3, z);
    woods.setMatrixAt(j, m);
  });
  castsShadow(woods);
  woods.receiveShadow = true;
  woods.computeBoundingSphere();
  group.add(woods);
  return group;
}
