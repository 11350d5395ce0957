// The street: every road segment (asphalt, lane marks, kerbs, sidewalks, lamp posts, now and then a speed
// sign) is merged into one mesh of the whole road, rebuilt when a segment comes or goes, since segments
// never move; the lamps' heads and their light on the ground are shared instanced meshes, lit at night,
// and so are the zebra crossings, laid where walkers cross the road.
import * as THREE from '../../lib/three.module.min.js';
import { Kit } from '../render/kit.js';
import { PAL } from '../render/palette.js';

const SIDEWALK = 3.6;
const LAMP_X = 7.3 + SIDEWALK - 0.5;
const MAX_LAMPS = 256;

const MAX_CROSSINGS = 32;
// A speed sign every fifth segment.
const signHere = (z) => Math.floor(Math.abs(z) / 20) % 5 === 0;

// A sign on a post at the kerb: a round speed limit, or the crossing's blue square.
function sign(k, x, y, crossing) {
  k.cyl(0.05, 0.05, 2.4, PAL.pole, x, y + 1.2, 0, 6);
  if (crossing) {
    k.box(0.7, 0.7, 0.06, PAL.sign, x, y + 2.55, 0);
    k.cyl(0.01, 0.26, 0.07, 0xffffff, x, y + 2.52, 0.01, 3, Math.PI / 2);
  } else {
    // Faces the oncoming bus (toward +z): a red ring, white inside, a "30".
    k.cyl(0.38, 0.38, 0.06, PAL.signRed, x, y + 2.6, 0, 12, Math.PI / 2);
    k.cyl(0.29, 0.29, 0.07, 0xffffff, x, y + 2.6, 0.005, 12, Math.PI / 2);
    k.box(0.1, 0.24, 0.02, 0x222222, x - 0.08, y + 2.6, 0.045);
    k.box(0.1, 0.24, 0.02, 0x222222, x + 0.08, y + 2.6, 0.045);
  }
}

function segment(s, z) {
  const [w, h, len] = s;
  const k = new Kit();
  const half = w / 2, top = h / 2;
  k.box(w, h, len, PAL.asphalt, 0, 0, 0);
  const y = top + 0.012;
  // Edge lines, a dashed line between each pair of lanes, the dashes 3 m long every 6 m.
  for (const x of [-half + 0.35, half - 0.35]) k.box(0.18, 0.02, len, PAL.mark, x, y, 0);
  for (const x of [-half / 2, half / 2]) {
    for (let z = -len / 2 + 1.5; z < len / 2 - 1.4; z += 6) k.box(0.15, 0.02, 3, PAL.mark, x, y, z + 1.5);
  }
  k.box(0.14, 0.02, len, PAL.markYellow, -0.12, y, 0);
  k.box(0.14, 0.02, len, PAL.markYellow, 0.12, y, 0);
  for (const side of [-1, 1]) {
    // Kerb, sidewalk with a slightly darker edge, and the lamp post with its arm over the road.
    k.box(0.3, 0.32, len, PAL.kerb, side * (half + 0.15), top + 0.02, 0);
    k.box(SIDEWALK, 0.26, len, PAL.sidewalk, side * (half + 0.3 + SIDEWALK / 2), top - 0.01, 0);
    k.box(0.25, 0.27, len, 0x9d968a, side * (half + 0.3 + SIDEWALK - 0.12), top - 0.005, 0);
    for (let z = -len / 2 + 2; z < len / 2; z += 2) k.box(SIDEWALK, 0.005, 0.05, 0xa39c90, side * (half + 0.3 + SIDEWALK / 2), top + 0.125, z);
    k.cyl(0.09, 0.13, 6, PAL.pole, side * LAMP_X, top + 3, 0, 6);
    if (signHere(z)) sign(k, side * (half + 0.7), top + 0.12, false);
    k.box(1.6, 0.1, 0.12, PAL.pole, side * (LAMP_X - 0.75), top + 6, 0);
  }
  return k.build();
}

// A zebra crossing across a road `w` wide, its top at y = 0: the stripes, a stop line before it for the
// oncoming bus, and the blue crossing sign at both kerbs.
function zebra(w) {
  const k = new Kit();
  const half = w / 2, y = 0.014;
  for (let x = -half + 1; x < half - 0.5; x += 1.1) k.box(0.55, 0.025, 3.2, PAL.mark, x, y, 0);
  k.box(w - 0.6, 0.025, 0.3, PAL.mark, 0, y, 2.4);
  for (const side of [-1, 1]) sign(k, side * (half + 0.7), 0.12, true);
  return k.build();
}

/** The road segments, the lamps along them and the crossings over them. */
export class Street {
  constructor(scene, materials) {
    this.materials = materials;
    const head = new Kit().box(0.7, 0.14, 0.36, 0xffffff, 0, 0, 0).build();
    this.heads = new THREE.InstancedMesh(head, new THREE.MeshBasicMaterial({ color: 0xbfc3c8 }), MAX_LAMPS);
    const disc = new THREE.CircleGeometry(4.2, 12).rotateX(-Math.PI / 2);
    this.pools = new THREE.InstancedMesh(disc, materials.pool, MAX_LAMPS);
    for (const m of [this.heads, this.pools]) {
      m.count = 0;
      m.frustumCulled = false;
      scene.add(m);
    }
    this.pools.visible = false;
    this.tmp = new THREE.Object3D();
    this.crossings = null;  // built with the first road's width
    this.pieces = new Map();  // a segment's object -> its geometry in world space
    this.road = new THREE.Mesh(new THREE.BufferGeometry(), materials.road);
    this.road.receiveShadow = true;
    this.road.frustumCulled = false;
    this.road.matrixAutoUpdate = false;
    scene.add(this.road);
    this.roadDirty = false;
    this.wanted = [];  // where walkers stood when they came, waiting for the road under them
    this.scene = scene;
  }

  /** A walker came at `pos` (view coordinates): the road under it gets a crossing there. */
  crossingAt(pos) {
    this.wanted.push(pos.clone());
  }

  /** Lays the wanted crossings on the nearest road segment of the view's `objects`, one per place. */
  layCrossings(objects) {
    if (!this.wanted.length) return;
    const t = this.tmp, local = new THREE.Vector3();
    for (const pos of this.wanted.splice(0)) {
      let road = null, best = Infinity;
      for (const r of objects.values()) {
        if (r.userData.kind !== 'road') continue;
        const d = r.position.distanceToSquared(pos);
        if (d < best) { best = d; road = r; }
      }
      if (!road) continue;
      const [w, h] = road.userData.size;
      const mesh = this.crossingMesh(w);
      road.updateMatrixWorld(true);
      local.copy(pos);
      road.worldToLocal(local);
      if (Math.abs(local.x) > w / 2 + 12) continue;  // a walker off in the fields crosses no road
      t.position.set(0, h / 2, local.z).applyMatrix4(road.matrixWorld);
      if (this.laid.some((p) => p.distanceTo(t.position) < 8) || mesh.count >= MAX_CROSSINGS) continue;
      this.laid.push(t.position.clone());
      t.quaternion.copy(road.quaternion);
      t.updateMatrix();
      mesh.setMatrixAt(mesh.count++, t.matrix);
      mesh.instanceMatrix.needsUpdate = true;
    }
  }

  crossingMesh(w) {
    if (!this.crossings) {
      const mesh = new THREE.InstancedMesh(zebra(w), this.materials.solidInstanced, MAX_CROSSINGS);
      mesh.count = 0;
      mesh.frustumCulled = false;
      mesh.receiveShadow = true;
      this.scene.add(mesh);
      this.crossings = mesh;
      this.laid = [];
    }
    return this.crossings;
  }

  /** Forgets the lamps of the last level. */
  clear() {
    this.heads.count = 0;
    this.pools.count = 0;
    if (this.crossings) this.crossings.count = 0;
    this.laid = [];
    this.wanted = [];
    for (const g of this.pieces.values()) g.dispose();
    this.pieces.clear();
    this.roadDirty = true;
  }

  /**
   * The object of a road segment of size `s`: empty, its geometry joins the road's mesh and its lamps the
   * shared ones once it is placed (`userData.placed`), and leaves the road when it goes (`userData.gone`).
   */
  makeSegment(s, p) {
    const obj = new THREE.Group();
    obj.userData.placed = () => {
      this.addLamps(obj, s);
      obj.updateMatrixWorld(true);
      this.pieces.set(obj, segment(s, p[2]).applyMatrix4(obj.matrixWorld));
      this.roadDirty = true;
    };
    obj.userData.gone = () => {
      this.pieces.get(obj)?.dispose();
      this.roadDirty = this.pieces.delete(obj) || this.roadDirty;
    };
    return obj;
  }

  // The road's one mesh from the segments' geometries (all of Kit's kind: position, colour, normal).
  mergeRoad() {
    if (!this.roadDirty) return;
    this.roadDirty = false;
    const parts = [...this.pieces.values()];
    const merged = new THREE.BufferGeometry();
    for (const name of ['position', 'color', 'normal']) {
      const n = parts.reduce((sum, g) => sum + g.attributes[name].array.length, 0);
      const out = new Float32Array(n);
      let at = 0;
      for (const g of parts) {
        out.set(g.attributes[name].array, at);
        at += g.attributes[name].array.length;
      }
      merged.setAttribute(name, new THREE.BufferAttribute(out, 3));
    }
    this.road.geometry.dispose();
    this.road.geometry = merged;
  }

  addLamps(obj, s) {
    obj.updateMatrixWorld(true);
    for (const side of [-1, 1]) {
      if (this.heads.count >= MAX_LAMPS) return;
      const i = this.heads.count++;
      this.pools.count = this.heads.count;
      const t = this.tmp;
      t.position.set(side * (LAMP_X - 1.45), s[1] / 2 + 5.9, 0).applyMatrix4(obj.matrixWorld);
      t.quaternion.copy(obj.quaternion);
      t.updateMatrix();
      this.heads.setMatrixAt(i, t.matrix);
      t.position.y = 0.13;
      t.updateMatrix();
      this.pools.setMatrixAt(i, t.matrix);
    }
    this.heads.instanceMatrix.needsUpdate = true;
    this.pools.instanceMatrix.needsUpdate = true;
  }

  /** Lamps lit at night, their light on the wet or dry road. */
  setNight(night, rain) {
    this.heads.material.color.setHex(night ? PAL.lampGlow : 0xbfc3c8);
    this.pools.visible = night;
    this.materials.pool.opacity = rain ? 0.7 : 0.55;
  }
}
