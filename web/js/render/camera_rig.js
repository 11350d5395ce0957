// Where the page's camera is: a spring-damped chase camera behind the bus whose field of view widens with
// speed and which never goes into a building (the town starts beyond TOWN_X), the game's own cameras
// for the other modes, a smooth blend whenever the mode changes, and a shake on a hit.
import * as THREE from '../../lib/three.module.min.js';

const TOWN_X = 40;
const BLEND_SECONDS = 0.6;
const toThreePos = (p, out) => out.set(p[0], p[1], -p[2]);
const toThreeQuat = (q, out) => out.set(-q[0], -q[1], q[2], q[3]);

export class CameraRig {
  constructor(camera) {
    this.camera = camera;
    this.pos = new THREE.Vector3();
    this.vel = new THREE.Vector3();
    this.look = new THREE.Vector3();
    this.mode = '';
    this.blend = 1;
    this.fromPos = new THREE.Vector3();
    this.fromQ = new THREE.Quaternion();
    this.shakeLeft = 0;
    this.focus = new THREE.Vector3();
    this.v = new THREE.Vector3();
    this.q = new THREE.Quaternion();
    this.m = new THREE.Matrix4();
    this.busPos = new THREE.Vector3();
    this.want = new THREE.Vector3();
    this.ahead = new THREE.Vector3();
    this.accel = new THREE.Vector3();
  }

  /** A hit: the camera shakes for a moment. */
  shake(seconds = 0.45) { this.shakeLeft = seconds; }

  /** Places the camera for the frame; `busLength` sets how far back the chase camera sits. */
  update(frame, dt, busLength) {
    const cam = frame.camera;
    const speed = frame.car ? Math.abs(frame.car.speed) : 0;
    if (cam.mode !== this.mode) {
      // Blend from where the camera is now into the new mode (not on the first frame of a scene).
      if (this.mode && this.mode !== 'none' && cam.mode !== 'garage') {
        this.fromPos.copy(this.camera.position);
        this.fromQ.copy(this.camera.quaternion);
        this.blend = 0;
      }
      if (cam.mode === 'chase') this.chaseInit = false;
      this.mode = cam.mode;
    }
    let fov = cam.mode === 'dashboard' ? 70 : 58;
    if (cam.mode === 'chase' && cam.bus) {
      this.chase(cam, dt, busLength);
      fov = 55 + Math.min(speed / 25, 1) * 11;
    } else if (!cam.p) {
      this.camera.position.set(0, 8, 20);
      this.camera.lookAt(0, 0, 0);
    } else {
      toThreePos(cam.p, this.camera.position);
      if (cam.mode === 'cut' && cam.bus) this.camera.lookAt(toThreePos(cam.bus, this.v));
      else toThreeQuat(cam.q, this.camera.quaternion);
    }
    if (cam.bus) toThreePos(cam.bus, this.focus);
    else this.focus.set(0, 0, 0);
    if (this.blend < 1) {
      this.blend = Math.min(1, this.blend + dt / BLEND_SECONDS);
      const t = this.blend * this.blend * (3 - 2 * this.blend);
      this.camera.position.lerpVectors(this.fromPos, this.camera.position, t);
      this.camera.quaternion.slerpQuaternions(this.fromQ, this.camera.quaternion, t);
    }
    if (this.shakeLeft > 0) {
      this.shakeLeft = Math.max(0, this.shakeLeft - dt);
      const a = this.shakeLeft * 0.9;
      this.camera.position.x += (Math.random() - 0.5) * a;
      this.camera.position.y += (Math.random() - 0.5) * a;
    }
    if (Math.abs(this.camera.fov - fov) > 0.05) {
      this.camera.fov += (fov - this.camera.fov) * Math.min(1, dt * 4);
      this.camera.updateProjectionMatrix();
    }
  }

  // A critically damped spring toward a point behind and above the bus, looking a little ahead of it.
  chase(cam, dt, busLength) {
    const bus = toThreePos(cam.bus, this.busPos);
    const q = toThreeQuat(cam.busQ, this.q);
    const back = this.v.set(0, 0, 1).applyQuaternion(q);
    back.y = 0;
    back.normalize();
    const want = this.want.copy(bus).addScaledVector(back, busLength * 0.5 + 6.5).setY(bus.y + 4.4);
    const look = this.ahead.copy(bus).addScaledVector(back, -16).setY(bus.y + 1.2);
    if (!this.chaseInit) {
      this.pos.copy(want);
      this.look.copy(look);
      this.vel.set(0, 0, 0);
      this.chaseInit = true;
    }
    const w = 6;  // the spring's angular frequency: settles in about half a second
    const h = Math.min(dt, 0.05);
    const accel = this.accel.subVectors(want, this.pos).multiplyScalar(w * w).addScaledVector(this.vel, -2 * w);
    this.vel.addScaledVector(accel, h);
    this.pos.addScaledVector(this.vel, h);
    this.look.lerp(look, 1 - Math.exp(-h * 10));
    // Never inside a building: the houses stand beyond TOWN_X on both sides.
    this.pos.x = Math.max(-TOWN_X + 2, Math.min(TOWN_X - 2, this.pos.x));
    this.pos.y = Math.max(this.pos.y, bus.y + 1.5);
    this.camera.position.copy(this.pos);
    this.camera.lookAt(this.look);
  }
}
