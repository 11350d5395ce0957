// The best run of each level as a ghost: the page times every attempt at a level from the bus's first
// move to its stop at the finish, keeps the best finished one per level and save (fewest hits, then the
// shortest time) with the bus's position and heading ten times a second, and drives a translucent bus
// along it on the next attempts. The runs live in their own IndexedDB database, apart from the game's
// save: they are the page's, not the game's.

const DB_NAME = 'busgame-ghosts';
const RUNS = 'runs';
const SAMPLE_SECONDS = 0.1;
const PREF_KEY = 'busgame.ghost';  // "off" hides the ghost; a page preference, not a saved game key

/** Whether run a beats run b: fewer hits, then less time. */
export const beats = (a, b) => !b || a.hits < b.hits || (a.hits === b.hits && a.ms < b.ms);

/** "41.2 s", "1:02.4". */
export function formatTime(ms) {
  const tenths = Math.round(ms / 100);
  const s = (tenths % 600) / 10;
  const m = Math.floor(tenths / 600);
  return m ? `${m}:${s < 10 ? '0' : ''}${s.toFixed(1)}` : `${s.toFixed(1)} s`;
}
const formatRun = (r) => `${formatTime(r.ms)} · ${r.hits} ${r.hits === 1 ? 'hit' : 'hits'}`;

function request(r) {
  return new Promise((ok, fail) => {
    r.onsuccess = () => ok(r.result);
    r.onerror = () => fail(r.error);
  });
}

function openRuns() {
  const r = indexedDB.open(DB_NAME, 1);
  r.onupgradeneeded = () => r.result.createObjectStore(RUNS, { keyPath: ['save', 'level'] });
  return request(r);
}

/** The best runs of one save, read once and kept in memory; a better run is written through. */
export class BestRuns {
  constructor(save) {
    this.save = save;
    this.runs = new Map();
    this.db = null;
  }

  async load() {
    try {
      this.db = await openRuns();
      const range = IDBKeyRange.bound([this.save, -Infinity], [this.save, Infinity]);
      const all = await request(this.db.transaction(RUNS).objectStore(RUNS).getAll(range));
      for (const run of all) this.runs.set(run.level, run);
    } catch (e) {
      console.warn('the best runs could not be read; this session keeps its own', e);
    }
  }

  get(level) { return this.runs.get(level); }

  /** Keeps `run` if it beats the best of its level; says whether it did and what the best was before. */
  offer(run) {
    const before = this.runs.get(run.level);
    const beat = beats(run, before);
    if (beat) {
      this.runs.set(run.level, run);
      this.write(run);
    }
    return { beat, before };
  }

  // Read and compared again inside the transaction: another tab on the same save may have written a
  // better one meanwhile, and a best run is never replaced by a worse one.
  write(run) {
    if (!this.db) return;
    try {
      const store = this.db.transaction(RUNS, 'readwrite').objectStore(RUNS);
      const read = store.get([run.save, run.level]);
      read.onsuccess = () => { if (beats(run, read.result)) store.put(run); };
    } catch (e) {
      console.warn('the best run could not be kept', e);
    }
  }
}

// The heading (radians about the up axis, 0 along the engine's +z) of a rotation quaternion.
function heading(q) {
  const [x, y, z, w] = q;
  const fx = 2 * (x * z + w * y), fz = 1 - 2 * (x * x + y * y);
  return Math.atan2(fx, fz);
}
const lerpAngle = (a, b, u) => {
  let d = b - a;
  while (d > Math.PI) d -= 2 * Math.PI;
  while (d < -Math.PI) d += 2 * Math.PI;
  return a + d * u;
};

/** The pose at time t of a run's samples (x, y, z, heading every SAMPLE_SECONDS), held at both ends. */
export function poseAt(poses, t) {
  const n = poses.length / 4;
  if (n < 2) return [poses[0], poses[1], poses[2], poses[3]];
  const at = Math.min(Math.max(t / SAMPLE_SECONDS, 0), n - 1);
  const i = Math.min(Math.floor(at), n - 2), u = at - i;
  const a = i * 4, b = a + 4;
  return [poses[a] + (poses[b] - poses[a]) * u, poses[a + 1] + (poses[b + 1] - poses[a + 1]) * u,
    poses[a + 2] + (poses[b + 2] - poses[a + 2]) * u, lerpAngle(poses[a + 3], poses[b + 3], u)];
}

// One attempt at a level: its clock runs in game time while the bus is out (not during the pause, when
// it is hidden), from the bus's first move; its poses are taken every SAMPLE_SECONDS.
class Attempt {
  constructor(level) {
    this.level = level;
    this.clock = 0;
    this.started = false;
    this.poses = [];
    this.next = 0;
    this.last = null;      // the pose of the previous frame, and its clock
    this.lastMove = 0;     // the clock when the bus last moved: at the finish it stops for good
    this.bus = null;
  }

  track(pose, dt) {
    if (!this.last) {
      this.last = { pose, clock: 0 };
      return;
    }
    const moved = pose.some((v, k) => Math.abs(v - this.last.pose[k]) > 1e-4);
    if (!this.started) {
      if (!moved) return;
      this.started = true;
      this.push(this.last.pose);
      this.next = SAMPLE_SECONDS;
    }
    const prev = this.last;
    this.clock += dt;
    // The samples due within this frame, between the last pose and this one.
    while (this.next <= this.clock) {
      const u = this.clock > prev.clock ? (this.next - prev.clock) / (this.clock - prev.clock) : 1;
      this.push(prev.pose.map((v, k) => (k === 3 ? lerpAngle(v, pose[3], u) : v + (pose[k] - v) * u)));
      this.next += SAMPLE_SECONDS;
    }
    if (moved) this.lastMove = this.clock;
    this.last = { pose, clock: this.clock };
  }

  push(pose) { this.poses.push(...pose.map((v) => Math.round(v * 1000) / 1000)); }

  /** The finished run: time to the stop at the finish, poses up to there. */
  finish(save, hits) {
    const kept = Math.min(this.poses.length / 4, Math.floor(this.lastMove / SAMPLE_SECONDS) + 1);
    const poses = this.poses.slice(0, kept * 4);
    if (this.last) poses.push(...this.last.pose);
    return { save, level: this.level, hits, ms: Math.round(this.lastMove * 1000), bus: this.bus,
      poses: Float32Array.from(poses), at: Date.now() };
  }
}

/** The page's part of best runs: records attempts, draws the ghost, shows the bests in the menus. */
export class Ghost {
  /** `view` draws the ghost where `place` puts it (its `setGhost`). */
  constructor(save, view) {
    this.runs = new BestRuns(save);
    this.save = save;
    this.enabled = localStorage.getItem(PREF_KEY) !== 'off';
    this.attempt = null;
    this.result = null;    // the last finished attempt's run and whether it beat the best
    this.prevTime = null;
    this.sceneDone = false;
    this.view = view;
    this.drawn = null;  // where the view draws the ghost: { x, y, z, heading, width, height, length }, or null
    this.runs.load();  // the bests show once read
    window.busgameGhost = () => this.snapshot();
  }

  /** Follows one frame: the attempt's clock and poses, its end, and the ghost's place. */
  update(frame) {
    const dt = this.prevTime === null ? 0 : Math.max(frame.time - this.prevTime, 0) * (frame.timeScale ?? 1);
    this.prevTime = frame.time;
    // Every load of the level scene (a restart too) is a new attempt; the complete menu's word goes with it.
    if (frame.reset) {
      this.attempt = null;
      this.sceneDone = false;
      this.result = null;
    }
    if (frame.inLevel && frame.level && !this.attempt && !this.sceneDone) this.attempt = new Attempt(frame.level);
    const a = this.attempt;
    if (a && !a.bus) {
      const bus = frame.world?.find((o) => o.k === 'bus' && o.s[2] > 2);
      if (bus) a.bus = { index: bus.i ?? 0, size: bus.s };
    }
    const pose = frame.camera?.bus ? [...frame.camera.bus, heading(frame.camera.busQ)] : null;
    if (a && !frame.outcome && pose) a.track(pose, dt);
    if (a && frame.outcome) {
      if (frame.outcome.kind === 'complete' && a.started) {
        const run = a.finish(this.save, frame.hits ?? 0);
        this.result = { run, ...this.runs.offer(run) };
      }
      this.attempt = null;
      this.sceneDone = true;
    }
    this.place(frame, pose);
  }

  place(frame, pose) {
    const run = this.attempt && this.enabled && pose ? this.runs.get(frame.level) : null;
    if (!run) {
      if (this.drawn) this.view.setGhost(null);
      this.drawn = null;
      return;
    }
    const [x, y, z, heading] = poseAt(run.poses, this.attempt.started ? this.attempt.clock : 0);
    const size = run.bus?.size ?? [2.55, 3.1, 12];
    const width = (size[0] > 1 ? size[0] : 2.55) + 0.1, length = size[2] + 0.1;
    const height = run.bus?.index === 3 ? 4.2 : 3.1;
    this.drawn = { x, y, z, heading, width, height, length };
    this.view.setGhost(this.drawn);
  }

  /** The menus: each level button's best, the complete menu's word on the run, the on/off switch. */
  render(frame, ui) {
    if (frame.scene === 'MainMenu') {
      for (const el of document.querySelectorAll('#ui [data-op="selectLevel"]')) this.badge(el, Number(el.dataset.arg));
      const panel = ui.element('GraphicsSelectionPanel');
      if (panel) this.toggle(panel);
    }
    const complete = ui.element('levelCompleteMenu');
    if (complete && this.result) {
      const { run, beat, before } = this.result;
      let text;
      if (!before) text = `Your time: ${formatRun(run)} · your ghost drives it next time`;
      else if (beat) text = `New best! ${formatRun(run)} (best was ${formatRun(before)})`;
      else text = `Your time: ${formatRun(run)} · best ${formatRun(before)}`;
      const el = child(complete, 'div', 'best-run');
      el.classList.toggle('beat', beat && !!before);
      if (el.textContent !== text) el.textContent = text;
    }
  }

  badge(button, level) {
    const best = this.runs.get(level);
    const text = best ? `${formatTime(best.ms)}\n${best.hits} ${best.hits === 1 ? 'hit' : 'hits'}` : '';
    let el = button.querySelector(':scope > .best-run');
    if (!text) {
      el?.remove();
      return;
    }
    el = el || child(button, 'span', 'best-run');
    if (el.textContent !== text) el.textContent = text;
  }

  toggle(panel) {
    let el = panel.querySelector(':scope > [data-ghost-toggle]');
    if (!el) {
      el = document.createElement('button');
      el.type = 'button';
      el.className = 'button ghost-toggle';
      el.dataset.ghostToggle = '';
      el.addEventListener('click', () => {
        this.enabled = !this.enabled;
        localStorage.setItem(PREF_KEY, this.enabled ? 'on' : 'off');
      });
      panel.appendChild(el);
    }
    const text = `Ghost of your best run: ${this.enabled ? 'on' : 'off'}`;
    if (el.textContent !== text) el.textContent = text;
    el.setAttribute('aria-pressed', String(this.enabled));
  }

  snapshot() {
    const d = this.drawn;
    return {
      enabled: this.enabled, drawn: !!d, at: d ? [d.x, d.y, d.z] : [0, 0, 0],
      attempt: this.attempt && { level: this.attempt.level, clock: this.attempt.clock, started: this.attempt.started },
      result: this.result && { ms: this.result.run.ms, hits: this.result.run.hits, beat: this.result.beat },
      best: Object.fromEntries([...this.runs.runs].map(([level, r]) => [level, { ms: r.ms, hits: r.hits }])),
    };
  }
}

function child(parent, tag, cls) {
  let el = parent.querySelector(`:scope > .${cls}`);
  if (!el) {
    el = document.createElement(tag);
    el.className = cls;
    parent.appendChild(el);
  }
  return el;
}
