// A first start's render quality, from a short measurement: the first frames the page draws in the menu
// (at Medium, the quality nobody chose) are timed, the work of each and the gap between animation frames,
// and a few cheap facts about the device are read; pickQuality turns them into Low, Medium or High.
// The menu draws less than a level, so the thresholds leave the level its headroom.

/** A 60 fps frame, in ms: the slot the picture should keep on any screen. */
export const SLOT_MS = 1000 / 60;

/** The pick's thresholds (see pickQuality). */
export const LIMITS = Object.freeze({
  late: 1.5 * SLOT_MS,      // a gap longer than this missed the 60 fps slot
  lowLate: 0.1,             // more than this share of late frames: Low
  lowWork: SLOT_MS / 2,     // work p90 above half the slot in the menu: a level will not fit in it
  highLate: 0.02,           // High asks at most this share of late frames (one in 50)...
  highWork: SLOT_MS / 5,    // ...and work p90 under a fifth of the slot, for a level's and High's extra
  highCores: 4,             // High also asks 4 cores, 4 GiB and 4096-texel textures where the browser tells
  highMemory: 4,
  highTexture: 4096,
  lowMemory: 1,             // 1 GiB or less: Low
  minFrames: 20,            // fewer frames in the probe's time: Low
});

// A renderer drawing on the CPU: whatever the frames say, the GPU's share of a level will not keep up.
const SOFTWARE_GPU = /software|swiftshader|llvmpipe|softpipe/i;

export function percentile(list, p) {
  if (!list.length) return 0;
  const s = [...list].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
}

/** Picks 'low', 'medium' or 'high' from the probe's frames (gaps and work in ms, one per frame) and the
 * device's hints ({ cores, memory (GiB), maxTexture, gpu }; 0 or '' where the browser does not tell);
 * returns { name, why }. */
export function pickQuality({ gaps, work, hints = {} }) {
  const L = LIMITS;
  const late = gaps.length ? gaps.filter((g) => g > L.late).length / gaps.length : 1;
  const workP90 = percentile(work, 90);
  const { cores = 0, memory = 0, maxTexture = 0, gpu = '' } = hints;
  const figures = `late ${(late * 100).toFixed(0)} %, work p90 ${workP90.toFixed(1)} ms`;
  if (SOFTWARE_GPU.test(gpu)) return { name: 'low', why: `software renderer (${gpu})` };
  if (memory > 0 && memory <= L.lowMemory) return { name: 'low', why: `${memory} GiB of memory` };
  if (gaps.length < L.minFrames) return { name: 'low', why: `only ${gaps.length} frames in the probe's time` };
  if (late > L.lowLate || workP90 > L.lowWork) return { name: 'low', why: figures };
  const weak = (cores > 0 && cores < L.highCores) || (memory > 0 && memory < L.highMemory) ||
    (maxTexture > 0 && maxTexture < L.highTexture);
  if (late <= L.highLate && workP90 <= L.highWork && !weak) return { name: 'high', why: figures };
  return { name: 'medium', why: weak ? `${figures}; ${cores} cores, ${memory} GiB, ${maxTexture} texels` : figures };
}

/** What the page can read about the device without drawing anything, with what the view's GPU told of
 * itself ({ gpu, maxTexture }: View3D.gpu()). */
export function deviceHints({ gpu = '', maxTexture = 0 } = {}) {
  return {
    cores: navigator.hardwareConcurrency || 0,
    memory: navigator.deviceMemory || 0,
    dpr: window.devicePixelRatio || 1,
    maxTexture,
    gpu,
  };
}

/** Times the first frames drawn in the menu, then picks once. */
export class QualityProbe {
  /** `skip` frames are let go first (shaders compiling, the menu coming up), then `frames` are timed,
   * or as many as come within `seconds`. */
  constructor(hints, { skip = 10, frames = 72, seconds = 4 } = {}) {
    this.hints = hints;
    this.want = { skip, frames, seconds };
    this.status = { state: 'measuring', hints };
    this.restart();
  }

  restart() {
    this.skipped = 0;
    this.gaps = [];
    this.work = [];
    this.since = null;
  }

  /** One frame drawn: the gap since the one before and its work (ms, at `now`), and whether it counts (a
   * menu frame on a visible page; any other starts the count again). Returns the pick once, else null. */
  frame(now, gap, work, counts) {
    if (this.status.state !== 'measuring') return null;
    if (!counts) {
      this.restart();
      return null;
    }
    if (this.skipped < this.want.skip) {
      this.skipped++;
      return null;
    }
    if (this.since === null) this.since = now;
    this.gaps.push(gap);
    this.work.push(work);
    const enough = this.gaps.length >= this.want.frames || now - this.since >= this.want.seconds * 1000;
    if (!enough) return null;
    const pick = pickQuality({ gaps: this.gaps, work: this.work, hints: this.hints });
    const late = this.gaps.filter((g) => g > LIMITS.late).length;
    this.status = { state: 'done', ...pick, frames: this.gaps.length, late, gapP90: percentile(this.gaps, 90),
      workP90: percentile(this.work, 90), hints: this.hints };
    return pick;
  }
}
