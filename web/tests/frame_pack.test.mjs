// The view's frame as it crosses to the view's worker: packed into one buffer and back, and frames
// merged while the view was still drawing (plain functions: no browser).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mergeFrames, packFrame, unpackFrame, viewPart } from '../js/render/frame_pack.js';

const car = { speed: 8.25, throttle: 1, steer: -0.5, idle: 0, max: 20, engine: 0.75, top: 33.5 };
const bus = { id: 7, k: 'bus', p: [1.5, 0, 40.25], q: [0, 0.38, 0, 0.92], s: [2.55, 3.1, 12], i: 2 };
const cone = { id: 12, k: 'obstacle', p: [-3, 0, 90], q: [0, 0, 0, 1], s: [4, 1, 0.5] };
const frame = (over) => ({ scene: 'GamePlay', night: false, rain: false, inLevel: true, reset: false, ui: { big: 'tree' },
  uiVersion: 3, car, camera: { mode: 'chase', p: [0, 4, 30], q: [0.1, 0, 0, 0.99], fov: 62, orbit: false, bus: bus.p, busQ: bus.q },
  world: [bus, cone], gone: [], ...over });

test('a frame packed for the view reads back as the same frame', async (t) => {
  const cases = [
    ['the splash: no camera, car nor world', { scene: 'Splash', inLevel: false, car: undefined, camera: { mode: 'none' }, world: [] }],
    ['the garage: a camera without a bus', { scene: 'MainMenu', inLevel: false, car: undefined,
      camera: { mode: 'garage', p: [5, 2, 5], q: [0, 0.7, 0, 0.7], fov: 45 }, world: [{ ...bus, k: 'garageBus', i: 0 }] }],
    ['a level, driving', {}],
    ['the chase camera orbiting, at night in the rain, a new scene', { night: true, rain: true, reset: true,
      camera: { ...frame().camera, orbit: true } }],
    ['the dashboard, with objects gone', { camera: { ...frame().camera, mode: 'dashboard', orbit: undefined }, gone: [3, 4, 99], world: [cone] }],
  ];
  const kinds = new Map();
  const names = () => [...kinds.keys()];
  for (const [what, over] of cases) {
    await t.test(what, () => {
      const want = viewPart(frame(over));
      if (want.camera.orbit === undefined) delete want.camera.orbit;
      if (!want.car) delete want.car;
      const packed = packFrame(want, kinds);
      assert.ok(packed.buf instanceof Float64Array, 'one buffer to hand over');
      assert.deepEqual(unpackFrame(packed, names()), want);
    });
  }
  assert.deepEqual(names(), ['garageBus', 'bus', 'obstacle'], 'each kind numbered once, in the order it came');
});

// What a view holds after a run of frames: id -> what it draws there.
function apply(held, f) {
  if (f.reset) held.clear();
  for (const id of f.gone) held.delete(id);
  for (const o of f.world) held.set(o.id, o);
  return held;
}
const at = (o, z) => ({ ...o, p: [o.p[0], o.p[1], z] });

test('frames merged while the view draws leave it holding what the frames one by one would', async (t) => {
  const start = frame({ reset: true });
  const cases = [
    ['a bus that moves twice', [frame({ world: [at(bus, 41)] }), frame({ world: [at(bus, 42)] })]],
    ['a cone that moves, then goes', [frame({ world: [at(cone, 91)] }), frame({ world: [], gone: [12] })]],
    ['a cone that goes, then something else with its id', [frame({ world: [], gone: [12] }),
      frame({ world: [{ ...cone, k: 'walker', p: [2, 0, 50] }] })]],
    ['a new scene between', [frame({ world: [at(bus, 41)], gone: [12] }), frame({ reset: true, world: [cone] }),
      frame({ world: [at(cone, 95)] })]],
    ['a new scene first, then changes', [frame({ reset: true, world: [bus] }), frame({ world: [cone], gone: [] }),
      frame({ world: [], gone: [7], night: true })]],
  ];
  for (const [what, frames] of cases) {
    await t.test(what, () => {
      const oneByOne = frames.reduce((held, f) => apply(held, viewPart(f)), apply(new Map(), viewPart(start)));
      const merged = frames.map(viewPart).reduce((a, b) => mergeFrames(a, b));
      assert.deepEqual(apply(apply(new Map(), viewPart(start)), merged), oneByOne);
      assert.deepEqual({ ...merged, world: null, gone: null, reset: null }, { ...viewPart(frames.at(-1)), world: null, gone: null, reset: null },
        'the state is the last frame\'s');
      assert.equal(merged.reset, frames.some((f) => f.reset), 'a new scene in the run stays a new scene');
    });
  }
});
