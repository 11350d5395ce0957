// The one palette of the page's look (warm low-poly town, saturated paints) and the few shared materials
// every model is drawn with: flat-shaded vertex colours, a glowing one for lamps and lights.
import * as THREE from '../../lib/three.module.min.js';
import { makeCanvas } from './kit.js';

export const PAL = {
  asphalt: 0x3d4048, asphaltWet: 0x2b2e36, mark: 0xf4f1e8, markYellow: 0xf2c14e, kerb: 0xc9c4b8,
  kerbRed: 0xc8553d, sidewalk: 0xb9b2a5, grass: 0x6a9a4a, grassDark: 0x4f7d3a, soil: 0x7a5b3f,
  trunk: 0x7a5236, leaf: 0x4f9a4a, leafLight: 0x7cbc58, pole: 0x5b6470, lampGlow: 0xffe3a0,
  glass: 0x2b4660, glassLight: 0x6f93b3, tyre: 0x1d1f22, rim: 0xc8ccd2, chrome: 0xdfe3e8,
  head: 0xfff4d2, tail: 0xb3161b, tailOn: 0xff3b30, reverse: 0xf6f8ff, indicator: 0xffa726,
  barrier: 0xe8572a, barrierWhite: 0xf7f3ea, cone: 0xff7a1a, crate: 0xb0814f, crateDark: 0x7d5a36,
  skin: 0xf1c7a0, hair: 0x3a2a20, shirt: [0x3f7fbf, 0xd9534f, 0x5cb85c, 0xf0ad4e, 0x8e6bbf],
  trousers: 0x2f3b4c, car: [0x2a9d8f, 0xe76f51, 0x577590, 0xf4a261], mill: 0xf1efe9, millRoof: 0xb5523b,
  gate: 0xf7f3ea, gateRed: 0xd62828, banner: 0x1d3557, wall: [0xe9c46a, 0xf4a261, 0xe76f51, 0xa8dadc, 0xd4c5a9, 0xb5c99a],
  roof: 0x6d4c41, sign: 0x1e6fd9, signRed: 0xd62828, dash: 0x23272e, dashTrim: 0x3a404a, seat: 0x34495e,
};

// The buses' paint, in garage order, with a second colour for stripes and skirts.
export const BUS_PAINT = [
  { body: 0xf2b705, trim: 0x2b2d42, roof: 0xf7f3ea },
  { body: 0x1e88e5, trim: 0xf7f3ea, roof: 0xdfe7ef },
  { body: 0xe53935, trim: 0x2b2d42, roof: 0xf1f1f1 },
  { body: 0x43a047, trim: 0xf7f3ea, roof: 0xeef5ea },
];

/**
 * The shared materials: one flat vertex-coloured solid (and its twins for instanced meshes, plain and
 * tinted per instance), one glowing, the road's. A material is only ever drawn on one kind of mesh, and
 * every mesh of it receives shadows alike: a mesh that differed would make the renderer look its shader
 * up again at every switch, each frame.
 */
export function makeMaterials() {
  return {
    solid: new THREE.MeshLambertMaterial({ vertexColors: true, flatShading: true }),
    solidInstanced: new THREE.MeshLambertMaterial({ vertexColors: true, flatShading: true }),
    solidTinted: new THREE.MeshLambertMaterial({ vertexColors: true, flatShading: true }),
    glow: new THREE.MeshBasicMaterial({ vertexColors: true }),
    // The road shines in the rain: specular highlights of the lamps and the sky on wet asphalt.
    road: new THREE.MeshPhongMaterial({ vertexColors: true, flatShading: true, shininess: 8, specular: 0x111111 }),
    pool: new THREE.MeshBasicMaterial({ color: 0xffd58a, map: softSpot(), transparent: true, opacity: 0.35,
      depthWrite: false, blending: THREE.AdditiveBlending }),
  };
}

// A soft round spot, bright in the middle and gone at the edge: the light of a lamp on the ground.
function softSpot() {
  const c = makeCanvas(64, 64);
  const g = c.getContext('2d');
  const r = g.createRadialGradient(32, 32, 0, 32, 32, 32);
  r.addColorStop(0, 'rgba(255,255,255,1)');
  r.addColorStop(0.5, 'rgba(255,255,255,0.45)');
  r.addColorStop(1, 'rgba(255,255,255,0)');
  g.fillStyle = r;
  g.fillRect(0, 0, 64, 64);
  return new THREE.CanvasTexture(c);
}

// The shadow pass draws every caster with one depth material unless a mesh brings its own; instanced
// casters bring one per kind (plain or tinted), so that material too keeps one shader.
const DEPTH = new Map();

/** Makes an instanced mesh cast the sun's shadow with the depth material of its kind. */
export function castsShadow(mesh) {
  const key = mesh.instanceColor ? 'tinted' : 'plain';
  if (!DEPTH.has(key)) DEPTH.set(key, new THREE.MeshDepthMaterial({ depthPacking: THREE.RGBADepthPacking }));
  mesh.customDepthMaterial = DEPTH.get(key);
  mesh.castShadow = true;
}
