// The ghost of the player's best run, drawn by the view where the page's ghost (js/ghost.js) places it.
import * as THREE from '../../lib/three.module.min.js';

// A bus of light: a pale body, a darker window band, bright edges; drawn after the solid scene and
// writing no depth, so the player's own bus always shows through it.
export function makeGhostBus() {
  const g = new THREE.Group();
  const box = new THREE.BoxGeometry(1, 1, 1);
  const look = (color, opacity) => ({ color, transparent: true, opacity, depthWrite: false });
  const body = new THREE.Mesh(box, new THREE.MeshBasicMaterial(look(0x9be7ff, 0.26)));
  const band = new THREE.Mesh(box, new THREE.MeshBasicMaterial(look(0x0d47a1, 0.3)));
  const edges = new THREE.LineSegments(new THREE.EdgesGeometry(box), new THREE.LineBasicMaterial(look(0xe1f5fe, 0.85)));
  body.renderOrder = band.renderOrder = edges.renderOrder = 10;
  g.add(body, band, edges);
  g.userData.shape = (width, height, length) => {
    for (const part of [body, edges]) {
      part.scale.set(width, height - 0.4, length);
      part.position.y = 0.4 + (height - 0.4) / 2;
    }
    band.scale.set(width + 0.04, 0.9, length - 1.2);
    band.position.y = height - 1.0;
  };
  g.visible = false;
  return g;
}
