// The first start's quality pick from its measured frames and the device's hints (no browser: the rule
// and the probe's counting are plain functions of their numbers).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { QualityProbe, pickQuality } from '../js/render/quality_probe.js';

// 72 frames: `late` of them a missed 60 fps slot (33 ms), the rest on time; each with `work` ms of work.
const frames = ({ late = 0, work = 2, n = 72, slot = 16.7 } = {}) => ({
  gaps: Array.from({ length: n }, (_, i) => (i < late ? 33.4 : slot)),
  work: Array(n).fill(work),
});
const strong = { cores: 8, memory: 8, maxTexture: 8192, gpu: 'Some GPU' };

describe('the quality picked from a measurement', () => {
  test('the thresholds', () => {
    const cases = [
      ['smooth and light, a strong device', frames(), strong, 'high'],
      ['the browser tells nothing about the device', frames(), {}, 'high'],
      ['a 120 Hz screen keeps its own slot', frames({ slot: 8.3 }), strong, 'high'],
      ['one late frame in 72 still High', frames({ late: 1 }), strong, 'high'],
      ['a few late frames: Medium', frames({ late: 4 }), strong, 'medium'],
      ['work p90 of 5 ms: Medium', frames({ work: 5 }), strong, 'medium'],
      ['two cores cap it at Medium', frames(), { ...strong, cores: 2 }, 'medium'],
      ['2 GiB cap it at Medium', frames(), { ...strong, memory: 2 }, 'medium'],
      ['small textures cap it at Medium', frames(), { ...strong, maxTexture: 2048 }, 'medium'],
      ['more than one frame in ten late: Low', frames({ late: 8 }), strong, 'low'],
      ['work p90 over half the slot: Low', frames({ work: 9 }), strong, 'low'],
      ['a software renderer: Low, whatever the frames', frames(), { ...strong, gpu: 'ANGLE (SwiftShader driver)' }, 'low'],
      ['1 GiB: Low', frames(), { ...strong, memory: 1 }, 'low'],
      ['too few frames in the probe\'s time: Low', frames({ n: 10 }), strong, 'low'],
    ];
    for (const [what, f, hints, want] of cases) {
      assert.equal(pickQuality({ ...f, hints }).name, want, what);
    }
  });

  test('the probe lets the first frames go, starts again after a frame that does not count, and picks once', () => {
    const probe = new QualityProbe(strong, { skip: 3, frames: 25, seconds: 10 });
    let now = 0;
    const feed = (n, counts = true, work = 1) => {
      let pick = null;
      for (let i = 0; i < n; i++) pick = probe.frame((now += 16.7), 16.7, work, counts) || pick;
      return pick;
    };
    assert.equal(feed(3 + 24, true, 30), null, 'skipped frames and 24 heavy timed ones: no pick yet');
    assert.equal(feed(1, false), null, 'a hidden page or a level: the count starts again');
    assert.equal(feed(3 + 24), null);
    assert.equal(feed(1).name, 'high', 'the light frames after the restart decide, not the heavy ones');
    assert.equal(feed(10), null, 'one pick only');
    assert.equal(probe.status.state, 'done');

    const slow = new QualityProbe(strong, { skip: 0, frames: 72, seconds: 1 });
    let pick = null;
    for (let t = 0; !pick && t < 5000; t += 250) pick = slow.frame(t, 250, 3, true);
    assert.equal(pick.name, 'low', 'four frames a second: the time runs out and the pick is Low');
  });
});
