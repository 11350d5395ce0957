// Sky, light and weather: a gradient dome with the sun (or the moon and stars) and clouds, the sun's
// shadows from a shadow camera that follows the bus, hemisphere light, fog, rain streaks and splashes.
import * as THREE from '../../lib/three.module.min.js';
import { Kit } from './kit.js';

const LOOKS = {
  day: { top: 0x3f8fe0, horizon: 0xcfe8ff, fog: 0xcfe2f2, near: 80, far: 420, sun: 2.2, hemi: 1.1, ground: 0x6a9a4a, cloud: 0xffffff, disc: 0xfff3c4 },
  dayRain: { top: 0x59646f, horizon: 0xa5afb9, fog: 0x9aa5b1, near: 30, far: 200, sun: 0.6, hemi: 0.9, ground: 0x4f7d3a, cloud: 0x8c949c, disc: 0xdde3e8 },
  night: { top: 0x050a1e, horizon: 0x1b2a52, fog: 0x111a36, near: 30, far: 230, sun: 0.25, hemi: 0.35, ground: 0x1f3322, cloud: 0x2a3352, disc: 0xe8eefc },
  nightRain: { top: 0x05070e, horizon: 0x1a212e, fog: 0x141a26, near: 20, far: 160, sun: 0.12, hemi: 0.3, ground: 0x1a2a1d, cloud: 0x1e2430, disc: 0x9aa3b5 },
};

// The sky is one mesh, one draw call: the dome (its colours a gradient from the horizon up), the sun's
// (or moon's) disc in front of it and the clouds in front of both, drawn in that order without depth.
function skyMesh(sunDir) {
  const k = new Kit();
  const runs = {};
  const part = (name, fill) => {
    const from = k.pos.length / 3;
    fill();
    runs[name] = { from, to: k.pos.length / 3 };
  };
  part('dome', () => k.add(new THREE.SphereGeometry(900, 24, 12), 0xffffff));
  part('disc', () => {
    const at = sunDir.clone().multiplyScalar(780);
    const face = new THREE.Matrix4().lookAt(at, new THREE.Vector3(), new THREE.Vector3(0, 1, 0)).setPosition(at);
    k.add(new THREE.CircleGeometry(38, 20).applyMatrix4(face), 0xffffff);
  });
  part('clouds', () => {
    let seed = 3;
    const rnd = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    for (let i = 0; i < 14; i++) {
      const a = rnd() * Math.PI * 2, r = 380 + rnd() * 250;
      const x = Math.cos(a) * r, z = Math.sin(a) * r, y = 140 + rnd() * 90;
      for (let j = 0; j < 4; j++) k.ball(18 + rnd() * 16, 0xffffff, x + (j - 1.5) * 22, y + rnd() * 8, z + rnd() * 14, 0.55);
    }
  });
  const g = k.build();
  g.deleteAttribute('normal');
  const m = new THREE.MeshBasicMaterial({ vertexColors: true, side: THREE.DoubleSide, fog: false, depthWrite: false });
  const mesh = new THREE.Mesh(g, m);
  mesh.renderOrder = -10;
  mesh.frustumCulled = false;
  mesh.userData.runs = runs;
  mesh.userData.disc = g.attributes.position.array.slice(runs.disc.from * 3, runs.disc.to * 3);
  mesh.userData.discAt = sunDir.clone().multiplyScalar(780);
  return mesh;
}

function stars() {
  const n = 400;
  const pos = new Float32Array(n * 3);
  let seed = 5;
  const rnd = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  for (let i = 0; i < n; i++) {
    const a = rnd() * Math.PI * 2, e = 0.15 + rnd() * 1.3;
    pos.set([Math.cos(a) * Math.cos(e) * 800, Math.sin(e) * 800, Math.sin(a) * Math.cos(e) * 800], i * 3);
  }
  const g = new THREE.BufferGeometry();
  g.setAttribute('position', new THREE.BufferAttribute(pos, 3));
  const p = new THREE.Points(g, new THREE.PointsMaterial({ color: 0xffffff, size: 2, sizeAttenuation: false, fog: false }));
  p.frustumCulled = false;
  return p;
}

export class Environment {
  constructor(scene) {
    this.scene = scene;
    this.sky = new THREE.Group();
    this.sunDir = new THREE.Vector3(-0.45, 0.55, -0.7).normalize();
    this.dome = skyMesh(this.sunDir);
    this.stars = stars();
    this.sky.add(this.dome, this.stars);
    scene.add(this.sky);

    this.hemi = new THREE.HemisphereLight(0xdfefff, 0x4a5a32, 1.1);
    this.sun = new THREE.DirectionalLight(0xfff1d6, 2.2);
    this.sun.shadow.camera.left = -36; this.sun.shadow.camera.right = 36;
    this.sun.shadow.camera.top = 36; this.sun.shadow.camera.bottom = -36;
    this.sun.shadow.camera.near = 1; this.sun.shadow.camera.far = 220;
    this.sun.shadow.bias = -0.0006;
    this.sun.shadow.normalBias = 0.04;
    scene.add(this.hemi, this.sun, this.sun.target);
    this.ground = new THREE.Mesh(new THREE.PlaneGeometry(4000, 4000), new THREE.MeshLambertMaterial({ color: 0x6a9a4a }));
    this.ground.rotation.x = -Math.PI / 2;
    this.ground.position.y = -0.3;
    this.ground.receiveShadow = true;
    scene.add(this.ground);
    scene.fog = new THREE.Fog(0xcfe6ff, 90, 420);
    this.rain = this.makeRain();
    this.splashes = this.makeSplashes();
    scene.add(this.rain, this.splashes);
    this.key = '';
  }

  /** The look of day or night, dry or wet; `far` caps the fog at the quality's draw distance. */
  setWeather(night, rain, far) {
    const key = `${night ? 'night' : 'day'}${rain ? 'Rain' : ''}/${far}`;
    if (key === this.key) return;
    this.key = key;
    const look = LOOKS[(night ? 'night' : 'day') + (rain ? 'Rain' : '')];
    this.paintSky(look, night);
    this.scene.background = new THREE.Color(look.horizon);
    this.scene.fog.color.setHex(look.fog);
    this.scene.fog.near = Math.min(look.near, far * 0.4);
    this.scene.fog.far = Math.min(look.far, far);
    this.sun.intensity = look.sun;
    this.sun.color.setHex(night ? 0x9fb4ff : 0xfff1d6);
    this.hemi.intensity = look.hemi;
    this.hemi.color.setHex(night ? 0x6b7cb0 : 0xdfefff);
    this.ground.material.color.setHex(look.ground);
    this.stars.visible = night && !rain;
    this.rain.visible = rain;
    this.splashes.visible = rain;
    this.wet = rain;
  }

  // The sky's colours for a look: the dome's gradient, the disc (smaller at night: the moon), the clouds.
  paintSky(look, night) {
    const horizon = new THREE.Color(look.horizon), top = new THREE.Color(look.top), c = new THREE.Color();
    const { runs, disc, discAt } = this.dome.userData;
    const pos = this.dome.geometry.attributes.position, col = this.dome.geometry.attributes.color;
    for (let i = runs.dome.from; i < runs.dome.to; i++) {
      const t = Math.max(0, pos.getY(i) / 900);
      c.copy(horizon).lerp(top, Math.pow(t, 0.6));
      col.setXYZ(i, c.r, c.g, c.b);
    }
    const size = night ? 0.45 : 1;
    c.setHex(look.disc);
    for (let i = runs.disc.from, j = 0; i < runs.disc.to; i++, j += 3) {
      pos.setXYZ(i, discAt.x + (disc[j] - discAt.x) * size, discAt.y + (disc[j + 1] - discAt.y) * size,
        discAt.z + (disc[j + 2] - discAt.z) * size);
      col.setXYZ(i, c.r, c.g, c.b);
    }
    c.setHex(look.cloud);
    for (let i = runs.clouds.from; i < runs.clouds.to; i++) col.setXYZ(i, c.r, c.g, c.b);
    pos.needsUpdate = true;
    col.needsUpdate = true;
  }

  /** Shadows on or off, and their map's size. */
  setShadows(size) {
    this.sun.castShadow = size > 0;
    if (size > 0 && this.sun.shadow.mapSize.x !== size) {
      this.sun.shadow.mapSize.set(size, size);
      this.sun.shadow.map?.dispose();
      this.sun.shadow.map = null;
    }
  }

  /** Keeps the sky round the camera and the sun's shadow box on the bus (or on what the camera looks at). */
  follow(camera, focus, dt) {
    this.sky.position.copy(camera.position);
    this.sun.target.position.copy(focus);
    this.sun.position.copy(focus).addScaledVector(this.sunDir, 120);
    this.sun.target.updateMatrixWorld();
    if (this.wet) this.fall(camera, dt);
  }

  // Rain: short falling streaks in a box that follows the camera.
  makeRain() {
    const n = 1400;
    const pos = new Float32Array(n * 6);
    for (let i = 0; i < n; i++) {
      const x = (Math.random() - 0.5) * 60, y = Math.random() * 25, z = (Math.random() - 0.5) * 60;
      pos.set([x, y, z, x + 0.04, y + 0.7, z + 0.05], i * 6);
    }
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.BufferAttribute(pos, 3));
    const lines = new THREE.LineSegments(g, new THREE.LineBasicMaterial({ color: 0xb8c8e8, transparent: true, opacity: 0.5 }));
    lines.visible = false;
    lines.frustumCulled = false;
    return lines;
  }

  // Splashes: small rings on the road round the camera that grow and fade, one instanced mesh.
  makeSplashes() {
    const n = 90;
    const ring = new THREE.RingGeometry(0.05, 0.12, 8).rotateX(-Math.PI / 2);
    const m = new THREE.InstancedMesh(ring, new THREE.MeshBasicMaterial({ color: 0xd0dcf0, transparent: true, opacity: 0.5, depthWrite: false }), n);
    m.userData.drops = Array.from({ length: n }, () => ({ x: 0, z: 0, t: Math.random() }));
    m.frustumCulled = false;
    m.visible = false;
    return m;
  }

  fall(camera, dt) {
    const pos = this.rain.geometry.attributes.position;
    const a = pos.array;
    for (let i = 1; i < a.length; i += 6) {
      a[i] -= 24 * dt;
      if (a[i] < 0) a[i] += 25;
      a[i + 3] = a[i] + 0.7;
    }
    pos.needsUpdate = true;
    this.rain.position.set(camera.position.x, 0, camera.position.z);
    const drops = this.splashes.userData.drops;
    const m = new THREE.Matrix4();
    drops.forEach((d, i) => {
      d.t += dt * 2.5;
      if (d.t >= 1) {
        d.t -= 1;
        d.x = camera.position.x + (Math.random() - 0.5) * 24;
        d.z = camera.position.z + (Math.random() - 0.5) * 24;
      }
      const s = 1 + d.t * 5;
      m.makeScale(s, 1, s).setPosition(d.x, 0.03, d.z);
      this.splashes.setMatrixAt(i, m);
    });
    this.splashes.instanceMatrix.needsUpdate = true;
  }
}
