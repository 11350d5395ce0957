// The 3D view as the page sees it. Where the browser can hand the canvas to a worker, the view draws
// there (js/view_worker.js) and the page's thread only posts each frame's changes; elsewhere, or with
// `?view=page` in the address, the same module draws beside the page. One frame is in the view's hands
// at a time: frames that come while it draws are merged into the next one, so a slow view never falls
// behind the game.
import * as pageQuality from './quality.js';
import { mergeFrames, packFrame, viewPart } from './render/frame_pack.js';

const VIEW_MODULE = new URL('./view_worker.js', import.meta.url);

// A worker that stopped answering (it died, or hangs) would leave the view frozen: after this many seconds
// of the game's frames without an answer, the view starts again beside the page. Counted in the frames'
// own time (each at most a quarter second), so a page frozen in the background never counts as a wait.
const STALLED_SECONDS = 10;

const screenNow = () => ({ width: window.innerWidth, height: window.innerHeight, dpr: window.devicePixelRatio || 1 });

function wantsWorker(canvas) {
  if (new URLSearchParams(location.search).get('view') === 'page') return false;
  return typeof canvas.transferControlToOffscreen === 'function' && typeof Worker === 'function';
}

export class ViewHost {
  constructor(canvas) {
    this.canvas = canvas;
    this.report = { objects: 0, drawCalls: 0, triangles: 0, quality: pageQuality.get().name, pixelRatio: 1,
      pixelRatioLimit: 1, progress: 0, drawn: false };
    this.viewMs = 0;         // the view's time on its last frame
    this.onDrawn = null;     // (ms, report) after each frame the view drew
    this.pending = null;     // { frame, dt } not yet sent
    this.inFlight = false;
    this.waited = 0;         // seconds of frames the one in flight has waited for its answer
    this.hits = 0;
    this.ghost = undefined;  // the ghost's placement not yet sent (undefined: unchanged)
    this.whole = false;      // the view starts again empty: the next frame must bring every object
    this.shown = null;
    this.kinds = new Map();  // kind name -> its number in the packed world
    this.kindsSent = 0;
    this.queue = [];         // messages until the view's side is there
    this.port = null;
    this.worker = null;
    this.local = !wantsWorker(canvas);
    this.ready = new Promise((resolve) => { this.resolveReady = resolve; });
    if (this.local) this.startHere(canvas);
    else {
      try {
        this.startWorker();
      } catch (e) {
        this.fallBack(`its worker did not start (${e.message})`);
      }
    }
    window.addEventListener('resize', () => this.send({ type: 'screen', screen: screenNow() }));
    pageQuality.onChange((q) => this.send({ type: 'quality', quality: q }));
  }

  /** Where the view draws: 'worker' or 'page'. */
  get where() { return this.local ? 'page' : 'worker'; }

  startWorker() {
    const offscreen = this.canvas.transferControlToOffscreen();
    this.worker = new Worker(VIEW_MODULE, { type: 'module' });
    this.worker.onmessage = (e) => this.receive(e.data);
    this.worker.onerror = (e) => {
      if (this.isReady) console.error('view worker:', e.message);
      else this.fallBack(`its worker did not start (${e.message || 'no module workers'})`);
    };
    this.worker.postMessage({ type: 'start', canvas: offscreen, screen: screenNow(), quality: pageQuality.get() }, [offscreen]);
    this.port = (m) => this.worker.postMessage(m);
  }

  async startHere(canvas) {
    const { serveView } = await import(VIEW_MODULE.href);
    const handle = serveView((m) => this.receive(m));
    this.port = (m) => handle(m);
    this.port({ type: 'start', canvas, screen: screenNow(), quality: pageQuality.get() });
    for (const m of this.queue.splice(0)) this.port(m);
  }

  // The worker could not draw (no WebGL off the page's thread, say) or stopped answering: the canvas it took
  // is replaced by a new one, and the view starts again beside the page with every object.
  fallBack(why) {
    if (this.local) return;
    console.warn(`The 3D view draws on the page's thread: ${why}.`);
    this.local = true;
    this.worker?.terminate();
    this.worker = null;
    this.port = null;
    const fresh = this.canvas.cloneNode(false);
    this.canvas.replaceWith(fresh);
    this.canvas = fresh;
    this.shown = null;
    this.inFlight = false;
    this.pending = null;
    this.whole = true;
    this.kindsSent = 0;
    this.startHere(fresh);
  }

  send(m) {
    if (this.port) this.port(m);
    else this.queue.push(m);
  }

  receive(m) {
    if (m.type === 'ready') {
      this.isReady = true;
      this.readyAt = m.at - performance.timeOrigin;
      this.resolveReady(m.gpu);
    } else if (m.type === 'failed') {
      if (!this.local) this.fallBack(m.message);
      else console.error(`The 3D view could not start: ${m.message}`);
    } else if (m.type === 'drawn') {
      this.report = m.report;
      this.viewMs = m.ms;
      this.inFlight = false;
      this.onDrawn?.(m.ms, m.report);
      if (this.pending) this.flush();
    }
  }

  /** Whether the next frame must bring every object (the view started again); asked once a frame. */
  wantsWhole() {
    const w = this.whole;
    this.whole = false;
    return w;
  }

  /** Hands one frame to the view (`dt` seconds after the last). */
  render(frame, dt) {
    const inWorld = frame.scene !== 'Splash';
    if (inWorld !== this.shown) {
      this.shown = inWorld;
      this.canvas.style.visibility = inWorld ? 'visible' : 'hidden';
    }
    if (this.inFlight) this.waited += dt;
    if (this.inFlight && this.isReady && !this.local && this.waited > STALLED_SECONDS) {
      this.fallBack(`its worker gave no answer for ${STALLED_SECONDS} s`);
    }
    const part = viewPart(frame);
    this.pending = this.pending ? { frame: mergeFrames(this.pending.frame, part), dt: this.pending.dt + dt } : { frame: part, dt };
    if (!this.inFlight) this.flush();
  }

  flush() {
    const { frame, dt } = this.pending;
    this.pending = null;
    this.inFlight = true;
    this.waited = 0;
    const packed = packFrame(frame, this.kinds);
    const m = { type: 'frame', frame: packed, dt, hit: this.hits > 0 };
    if (this.kinds.size > this.kindsSent) {
      m.kinds = [...this.kinds.keys()];
      this.kindsSent = this.kinds.size;
    }
    this.hits = 0;
    if (this.ghost !== undefined) m.ghost = this.ghost;
    this.ghost = undefined;
    this.send(m);
  }

  /** A hit: the camera shakes and the nearest obstacle is knocked aside, in the view only. */
  hit() { this.hits++; }

  /** The ghost of the best run at { x, y, z, heading, width, height, length }, or hidden (null). */
  setGhost(g) { this.ghost = g; }

  /** How far the bus has come from its start to the finish, 0 to 1, as of the view's last frame. */
  progress() { return this.report.progress; }

  /** The view's last frame: objects, draw calls, triangles, pixel ratio and limit, quality, where it draws. */
  stats() { return { ...this.report, where: this.where, viewMs: this.viewMs }; }
}
