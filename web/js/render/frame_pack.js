// What the 3D view reads of a frame crosses to it as numbers in one buffer: copying a frame of small
// objects and arrays to the view's worker cost the page's thread about a millisecond on a 4x slowed CPU,
// a buffer of a few hundred numbers next to nothing (handing the buffer over instead of copying it saved
// nothing more). The buffer holds the car, the camera, the ids of what went, then per object that appeared
// or moved its id, kind (a number; `kinds` names each once), model (-1: none), position, rotation and size.
// The scene's name, the camera's mode and the flags go beside it.
const STRIDE = 13;
const CAR = ['speed', 'throttle', 'steer', 'idle', 'max', 'engine', 'top'];
const HEAD = CAR.length + 15;  // the car, then the camera: p, q, fov, bus, busQ
const FLAGS = ['night', 'rain', 'inLevel', 'reset'];

// What of the frame the view reads.
export const viewPart = (f) => ({ scene: f.scene, night: f.night, rain: f.rain, inLevel: f.inLevel, car: f.car,
  camera: f.camera, reset: f.reset, world: f.world, gone: f.gone });

/** Frame `b` after frame `a` as one frame: b's state, and the world's changes of both (for a view that
 * was still drawing when `b` came). */
export function mergeFrames(a, b) {
  if (b.reset) return b;  // a new scene: what came before it is gone
  const world = new Map(a.world.map((o) => [o.id, o]));
  const gone = new Set(a.gone);
  for (const id of b.gone) {
    world.delete(id);
    gone.add(id);
  }
  for (const o of b.world) world.set(o.id, o);
  return { ...b, reset: a.reset, world: [...world.values()], gone: [...gone] };
}

/** The view's part of `frame` as { scene, mode, flags, buf }; `kinds` gives each kind its number. Plain
 * index writes: it runs on the page's thread every frame. */
export function packFrame(frame, kinds) {
  const { world, gone, car, camera: cam } = frame;
  const buf = new Float64Array(HEAD + 1 + gone.length + world.length * STRIDE);
  for (let k = 0; k < HEAD; k++) buf[k] = NaN;
  if (car) for (let k = 0; k < CAR.length; k++) buf[k] = car[CAR[k]];
  const c = CAR.length;
  if (cam.p) {
    copy(buf, c, cam.p, 3);
    copy(buf, c + 3, cam.q, 4);
    buf[c + 7] = cam.fov;
  }
  if (cam.bus) {
    copy(buf, c + 8, cam.bus, 3);
    copy(buf, c + 11, cam.busQ, 4);
  }
  buf[HEAD] = gone.length;
  copy(buf, HEAD + 1, gone, gone.length);
  let at = HEAD + 1 + gone.length;
  for (let n = 0; n < world.length; n++, at += STRIDE) {
    const o = world[n];
    let k = kinds.get(o.k);
    if (k === undefined) kinds.set(o.k, (k = kinds.size));
    buf[at] = o.id;
    buf[at + 1] = k;
    buf[at + 2] = o.i ?? -1;
    copy(buf, at + 3, o.p, 3);
    copy(buf, at + 6, o.q, 4);
    copy(buf, at + 10, o.s, 3);
  }
  let flags = 0;
  for (let k = 0; k < FLAGS.length; k++) if (frame[FLAGS[k]]) flags |= 1 << k;
  if (cam.orbit) flags |= 1 << FLAGS.length;
  return { scene: frame.scene, mode: cam.mode, flags, buf };
}

function copy(buf, at, from, n) {
  for (let k = 0; k < n; k++) buf[at + k] = from[k];
}

/** The packed frame back into the frame's fields the view reads; `kinds` names each kind's number. */
export function unpackFrame({ scene, mode, flags, buf }, kinds) {
  const f = { scene };
  FLAGS.forEach((name, k) => { f[name] = (flags & (1 << k)) !== 0; });
  if (!Number.isNaN(buf[0])) {
    f.car = {};
    CAR.forEach((name, k) => { f.car[name] = buf[k]; });
  }
  const c = CAR.length;
  const cam = { mode };
  if (!Number.isNaN(buf[c])) {
    cam.p = [buf[c], buf[c + 1], buf[c + 2]];
    cam.q = [buf[c + 3], buf[c + 4], buf[c + 5], buf[c + 6]];
    cam.fov = buf[c + 7];
    if (mode === 'chase') cam.orbit = (flags & (1 << FLAGS.length)) !== 0;
  }
  if (!Number.isNaN(buf[c + 8])) {
    cam.bus = [buf[c + 8], buf[c + 9], buf[c + 10]];
    cam.busQ = [buf[c + 11], buf[c + 12], buf[c + 13], buf[c + 14]];
  }
  f.camera = cam;
  const gone = buf[HEAD];
  f.gone = Array.from(buf.subarray(HEAD + 1, HEAD + 1 + gone));
  f.world = [];
  for (let at = HEAD + 1 + gone; at < buf.length; at += STRIDE) {
    const o = { id: buf[at], k: kinds[buf[at + 1]], p: [buf[at + 3], buf[at + 4], buf[at + 5]],
      q: [buf[at + 6], buf[at + 7], buf[at + 8], buf[at + 9]], s: [buf[at + 10], buf[at + 11], buf[at + 12]] };
    if (buf[at + 2] >= 0) o.i = buf[at + 2];
    f.world.push(o);
  }
  return f;
}
