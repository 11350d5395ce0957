// The driver's cabin for the dashboard view, held in front of the camera: the dashboard with a
// speedometer whose needle follows the speed and whose readout gives it in km/h (the view's speedometer
// there), a steering wheel that turns with the input, the windscreen's pillars, and wipers that sweep in
// the rain. At night the dashboard glows faintly and the dial is back-lit, so the cabin still reads.
import * as THREE from '../../lib/three.module.min.js';
import { Kit, makeCanvas } from '../render/kit.js';
import { PAL } from '../render/palette.js';

const DIAL_MAX_KMH = 120;
const NEEDLE_SWEEP = Math.PI * 1.5;

// The dial's face: a canvas redrawn only when the whole km/h shown changes.
function dialFace() {
  const c = makeCanvas(128, 128);
  const t = new THREE.CanvasTexture(c);
  t.colorSpace = THREE.SRGBColorSpace;
  let shown = null;
  const draw = (kmh) => {
    if (kmh === shown) return;
    shown = kmh;
    paintDial(c.getContext('2d'), kmh);
    t.needsUpdate = true;
  };
  draw(0);
  return { texture: t, draw };
}

function paintDial(g, kmh) {
  g.clearRect(0, 0, 128, 128);
  g.fillStyle = '#11161c';
  g.beginPath(); g.arc(64, 64, 62, 0, Math.PI * 2); g.fill();
  g.strokeStyle = '#cfd8dc';
  g.fillStyle = '#cfd8dc';
  g.font = 'bold 13px sans-serif';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  for (let v = 0; v <= DIAL_MAX_KMH; v += 10) {
    const a = Math.PI * 0.75 + (v / DIAL_MAX_KMH) * NEEDLE_SWEEP;
    const big = v % 20 === 0;
    g.lineWidth = big ? 3 : 1.5;
    g.beginPath();
    g.moveTo(64 + Math.cos(a) * 58, 64 + Math.sin(a) * 58);
    g.lineTo(64 + Math.cos(a) * (big ? 48 : 52), 64 + Math.sin(a) * (big ? 48 : 52));
    g.stroke();
    if (big) g.fillText(String(v), 64 + Math.cos(a) * 38, 64 + Math.sin(a) * 38);
  }
  g.fillStyle = '#ffd54f';
  g.font = 'bold 22px sans-serif';
  g.fillText(String(kmh), 64, 90);
  g.fillStyle = '#cfd8dc';
  g.font = '10px sans-serif';
  g.fillText('km/h', 64, 108);
}

export function makeCabin(materials) {
  const g = new THREE.Group();
  const k = new Kit();
  k.box(2.6, 0.5, 0.7, PAL.dash, 0, -0.78, -1.05, 0, -0.25);
  k.box(2.6, 0.06, 0.5, PAL.dashTrim, 0, -0.52, -1.25);
  k.box(0.9, 0.32, 0.2, PAL.dashTrim, -0.02, -0.6, -0.98, 0, -0.4);
  for (const x of [-1, 1]) k.box(0.14, 2.2, 0.14, PAL.dash, x * 1.12, 0.2, -1.35, 0, 0, x * 0.12);
  k.box(2.5, 0.16, 0.14, PAL.dash, 0, 0.72, -1.3);
  k.box(0.44, 0.46, 0.12, PAL.dashTrim, 0, -0.38, -1.04, 0, -0.4);  // the dial's housing
  // The cabin's own material: it alone glows at night.
  const inside = materials.solid.clone();
  const shell = new THREE.Mesh(k.build(), inside);
  g.add(shell);

  // The dial sits in its housing mid-dashboard, where the HUD's gauge would be: clear of the steering
  // buttons on the left and the pedals on the right.
  const face = dialFace();
  const dial = new THREE.Mesh(new THREE.CircleGeometry(0.15, 24), new THREE.MeshBasicMaterial({ map: face.texture }));
  dial.position.set(0, -0.26, -0.98);
  dial.rotation.x = -0.4;
  const needle = new THREE.Mesh(new THREE.PlaneGeometry(0.008, 0.1).translate(0, 0.05, 0.001), new THREE.MeshBasicMaterial({ color: 0xff5a36 }));
  dial.add(needle);
  g.add(dial);

  const wk = new Kit();
  const ring = new THREE.TorusGeometry(0.2, 0.022, 6, 18);
  wk.add(ring, 0x6b7078);
  wk.box(0.36, 0.035, 0.03, 0x8a9099, 0, 0, 0);
  wk.box(0.035, 0.2, 0.03, 0x8a9099, 0, -0.1, 0);
  wk.cyl(0.05, 0.05, 0.05, 0x333333, 0, 0, 0, 8, Math.PI / 2);
  wk.box(0.04, 0.03, 0.03, 0xffb300, 0, 0.2, 0.01);
  const wheel = new THREE.Mesh(wk.build(), inside);
  wheel.position.set(-0.45, -0.45, -0.6);
  wheel.rotation.x = -0.55;
  const hub = new THREE.Group();
  hub.add(wheel);
  g.add(hub);

  const wipers = [];
  for (const x of [-0.75, 0.25]) {
    const arm = new THREE.Mesh(new THREE.BoxGeometry(0.02, 0.9, 0.01).translate(0, 0.45, 0), new THREE.MeshBasicMaterial({ color: 0x0c0c0c }));
    arm.position.set(x, -0.55, -1.3);
    arm.visible = false;
    g.add(arm);
    wipers.push(arm);
  }
  let wipe = 0;
  let dark = null;
  g.userData.update = (car, dt, rain, night) => {
    if (night !== dark) {
      dark = night;
      inside.emissive.setHex(night ? 0x1c2838 : 0x000000);
    }
    const kmh = car ? Math.abs(car.speed) * 3.6 : 0;
    face.draw(Math.round(kmh));
    needle.rotation.z = -(Math.PI * 0.75 + (Math.min(kmh, DIAL_MAX_KMH) / DIAL_MAX_KMH) * NEEDLE_SWEEP) + Math.PI / 2 + Math.PI;
    const steer = car ? car.steer : 0;
    wheel.rotation.z += (-steer * 2.2 - wheel.rotation.z) * Math.min(1, dt * 14);
    wipe += dt * 2.6;
    for (const w of wipers) {
      w.visible = !!rain;
      w.rotation.z = 1.25 - Math.abs(Math.sin(wipe)) * 1.2;
    }
  };
  return g;
}
