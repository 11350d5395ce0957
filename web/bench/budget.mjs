// What the page benchmark measures beyond frame times: a phone's network (CDP's Fast 4G figures), the
// bytes that went over the wire, the JS heap, and the view's draw calls and triangles.

// Fast 4G as the browser's developer tools define it: 9 Mbit/s down, 1.5 Mbit/s up, 60 ms latency
// (the tools' packet-queueing factors applied: 90 % of the throughput, 2.75x the round trip).
export const FAST_4G = { offline: false, latency: 60 * 2.75, downloadThroughput: (9e6 / 8) * 0.9, uploadThroughput: (1.5e6 / 8) * 0.9 };

/** Slows the network of `cdp`'s page to Fast 4G and counts the bytes every response took on the wire. */
export async function watchNetwork(cdp) {
  await cdp.send('Network.enable');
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

/** The most draw calls and triangles of a frame seen in `samples` looks, `gap` ms apart. */
export async function drawLoad(page, samples = 8, gap = 400) {
  let calls = 0, triangles = 0;
  for (let i = 0; i < samples; i++) {
    const v = await page.evaluate(() => window.busgameView());
    calls = Math.max(calls, v.drawCalls ?? 0);
    triangles = Math.max(triangles, v.triangles ?? 0);
    await page.waitForTimeout(gap);
  }
  return { calls, triangles };
}
