// What the page benchmark measures beyond frame times: a phone's network (CDP's Fast 4G figures), the
// bytes that went over the wire, the JS heap, and the view's draw calls and triangles.

// Fast 4G as the browser's developer tools define it: 9 Mbit/s down, 1.5 Mbit/s up, 60 ms latency
// (the tools' packet-queueing factors applied: 90 % of the throughput, 2.75x the round trip).
export const FAST_4G = { offline: false, latency: 60 * 2.75, downloadThroughput: (9e6 / 8) * 0.9, uploadThroughput: (1.5e6 / 8) * 0.9 };

/** Slows the network of `cdp`'s page to Fast 4G, from a cold cache, and counts the bytes every response took on the wire. */
export async function watchNetwork(cdp) {
  await cdp.send('Network.enable');
  // A cold start: the seeding page left the offline worker and its cache behind, which would serve it all.
  await cdp.send('Network.setBypassServiceWorker', { bypass: true });
  await cdp.send('Network.clearBrowserCache');
  await cdp.send('Network.emulateNetworkConditions', FAST_4G);
  const seen = { bytes: 0 };
  cdp.on('Network.loadingFinished', (e) => { seen.bytes += e.encodedDataLength; });
  return seen;
}

/** The JS heap in use, MiB. */
export async function heapMiB(cdp) {
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  return usedSize / 1048576;
}

/** The JS heap in use by each dedicated worker of the browser's pages (the 3D view's), MiB, by its script's
 * address. A page's CDP session does not reach its workers, so this asks through the browser's. */
export async function workerHeapsMiB(browser) {
  const cdp = await browser.newBrowserCDPSession();
  try {
    const { targetInfos } = await cdp.send('Target.getTargets');
    const heaps = {};
    for (const t of targetInfos.filter((i) => i.type === 'worker')) {
      const { sessionId } = await cdp.send('Target.attachToTarget', { targetId: t.targetId, flatten: false });
      const answer = new Promise((resolve) => {
        cdp.on('Target.receivedMessageFromTarget', (e) => {
          const m = JSON.parse(e.message);
          if (e.sessionId === sessionId && m.id === 1) resolve(m.result?.usedSize ?? 0);
        });
      });
      await cdp.send('Target.sendMessageToTarget', { sessionId, message: JSON.stringify({ id: 1, method: 'Runtime.getHeapUsage' }) });
      heaps[new URL(t.url).pathname] = (await answer) / 1048576;
      await cdp.send('Target.detachFromTarget', { sessionId });
    }
    return heaps;
  } finally {
    await cdp.detach();
  }
}

/**
 * Counts every draw call and triangle the page's WebGL makes (shadow passes included), frame by frame:
 * installed before the page's own scripts run.
 */
export async function countDraws(context) {
  await context.addInitScript(() => {
    const seen = { calls: 0, triangles: 0, frames: [] };
    window.__drawCount = seen;
    const wrap = (proto, name, countArg, instArg) => {
      const real = proto[name];
      if (!real) return;
      proto[name] = function (...a) {
        seen.calls++;
        if (a[0] === 4) seen.triangles += (a[countArg] / 3) * (instArg >= 0 ? a[instArg] : 1);
        return real.apply(this, a);
      };
    };
    for (const proto of [WebGL2RenderingContext.prototype, WebGLRenderingContext.prototype]) {
      wrap(proto, 'drawArrays', 2, -1);
      wrap(proto, 'drawElements', 1, -1);
      wrap(proto, 'drawArraysInstanced', 2, 3);
      wrap(proto, 'drawElementsInstanced', 1, 4);
    }
    let last = { calls: 0, triangles: 0 };
    const tick = () => {
      seen.frames.push({ calls: seen.calls - last.calls, triangles: seen.triangles - last.triangles });
      if (seen.frames.length > 1200) seen.frames.splice(0, 200);
      last = { calls: seen.calls, triangles: seen.triangles };
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}

/** The draw calls and triangles of the frames since `countDraws`'s record was last cleared: p95 and max.
 * `from` 'webgl' counts the page's own WebGL calls (a view drawn on the page's thread); 'view' takes
 * three.js's count of each frame the view drew, wherever it drew (a worker's calls are out of the page's
 * reach). */
export async function drawLoad(page, from = 'webgl') {
  const frames = await page.evaluate((source) => source === 'webgl' ? window.__drawCount.frames.filter((f) => f.calls > 0)
    : window.busgamePerf.viewDraws.map(([calls, triangles]) => ({ calls, triangles })), from);
  const pick = (key, p) => {
    const v = frames.map((f) => f[key]).sort((a, b) => a - b);
    return v.length ? v[Math.min(v.length - 1, Math.floor(p * v.length))] : 0;
  };
  return { calls: pick('calls', 0.95), callsMax: pick('calls', 1), triangles: Math.round(pick('triangles', 0.95)),
    trianglesMax: Math.round(pick('triangles', 1)) };
}

/** Forgets the frames counted so far. */
export const clearDraws = (page) => page.evaluate(() => { window.__drawCount.frames.length = 0; });
