// Low-poly geometry built from boxes, cylinders and cones, each part in a palette colour, merged into one
// flat-shaded buffer: a whole model is one draw call with one material.
import * as THREE from '../../lib/three.module.min.js';

const tmpM = new THREE.Matrix4();
const tmpQ = new THREE.Quaternion();
const tmpE = new THREE.Euler();
const tmpS = new THREE.Vector3();
const tmpP = new THREE.Vector3();
const tmpC = new THREE.Color();

/** A canvas for a texture, drawn where the view runs: the page's document, or a worker without one. */
export function makeCanvas(width, height) {
  if (typeof document === 'undefined') return new OffscreenCanvas(width, height);
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  return c;
}

export class Kit {
  constructor() {
    this.pos = [];
    this.col = [];
  }

  /** Adds a geometry moved to (x, y, z), turned by (rx, ry, rz) and painted `colour`. */
  add(geometry, colour, x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0, sx = 1, sy = 1, sz = 1) {
    const g = geometry.index ? geometry.toNonIndexed() : geometry;
    tmpM.compose(tmpP.set(x, y, z), tmpQ.setFromEuler(tmpE.set(rx, ry, rz)), tmpS.set(sx, sy, sz));
    const p = g.attributes.position;
    const v = new THREE.Vector3();
    tmpC.set(colour);
    for (let i = 0; i < p.count; i++) {
      v.fromBufferAttribute(p, i).applyMatrix4(tmpM);
      this.pos.push(v.x, v.y, v.z);
      this.col.push(tmpC.r, tmpC.g, tmpC.b);
    }
    if (g !== geometry) g.dispose();
    return this;
  }

  box(w, h, d, colour, x = 0, y = 0, z = 0, ry = 0, rx = 0, rz = 0) {
    return this.add(BOX, colour, x, y, z, rx, ry, rz, w, h, d);
  }

  /** A cylinder standing up (axis y); `sides` gives its facets. */
  cyl(rTop, rBottom, h, colour, x = 0, y = 0, z = 0, sides = 8, rx = 0, rz = 0) {
    return this.add(cylinder(rTop, rBottom, sides), colour, x, y, z, rx, 0, rz, 1, h, 1);
  }

  /** A rough ball, for tree crowns and clouds. */
  ball(r, colour, x = 0, y = 0, z = 0, sy = 1) {
    return this.add(BALL, colour, x, y, z, 0, 0, 0, r, r * sy, r);
  }

  /** The merged geometry, with flat normals. */
  build() {
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.Float32BufferAttribute(this.pos, 3));
    g.setAttribute('color', new THREE.Float32BufferAttribute(this.col, 3));
    g.computeVertexNormals();
    g.computeBoundingSphere();
    return g;
  }
}

const BOX = new THREE.BoxGeometry(1, 1, 1);
const BALL = new THREE.IcosahedronGeometry(1, 0);
const cylinders = new Map();
function cylinder(rTop, rBottom, sides) {
  const key = `${rTop}/${rBottom}/${sides}`;
  if (!cylinders.has(key)) cylinders.set(key, new THREE.CylinderGeometry(rTop, rBottom, 1, sides));
  return cylinders.get(key);
}
