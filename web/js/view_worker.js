// The 3D view behind messages: the page (js/view_host.js) sends it the canvas, the screen, the quality
// and each frame's changes; it answers when it is ready and after each frame it drew. Loaded as a worker
// of its own it draws off the page's thread; loaded beside the page (a browser that cannot hand a canvas
// to a worker) it serves the same messages in place.
import { View3D } from './view3d.js';
import { unpackFrame } from './render/frame_pack.js';

/** Serves one view: `post` answers the page. Returns the handler of the page's messages. */
export function serveView(post) {
  let view = null;
  let kinds = [];
  return (msg) => {
    if (msg.type === 'start') {
      try {
        view = new View3D(msg.canvas, msg.screen, msg.quality);
      } catch (e) {
        post({ type: 'failed', message: String(e?.message || e) });
        return;
      }
      post({ type: 'ready', gpu: view.gpu(), at: performance.timeOrigin + performance.now() });
      return;
    }
    if (!view) return;
    if (msg.type === 'frame') {
      const t = performance.now();
      if (msg.kinds) kinds = msg.kinds;
      // A failed frame is logged and the next one goes on, as on the page's side.
      try {
        if (msg.hit) view.hit();
        if (msg.ghost !== undefined) view.setGhost(msg.ghost);
        view.render(unpackFrame(msg.frame, kinds), msg.dt);
      } catch (e) {
        console.error('view frame failed:', e);
      }
      post({ type: 'drawn', report: view.report(), ms: performance.now() - t });
    } else if (msg.type === 'screen') {
      view.resize(msg.screen);
    } else if (msg.type === 'quality') {
      view.setQuality(msg.quality);
    }
  };
}

// In a worker of its own, the page's messages come to this one view.
if (typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope) {
  const handle = serveView((m) => self.postMessage(m));
  self.onmessage = (e) => handle(e.data);
}
