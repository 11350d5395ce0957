// What the page costs over the wire: a first visit in headless Chromium (phone, landscape) until the menu
// is up and the offline copy is made, then a reload. Bytes as Chromium counts them (CDP Network
// loadingFinished encodedDataLength: body as sent plus headers) for the page, and as the server wrote
// them to its sockets, which also counts the service worker's own requests.
// Usage: node web/bench/transfer.mjs [--plain]   (after scripts/bootstrap.sh web; --plain: the server
// ignores the compressed copies, as a server that sends files as they are)
import { serve } from '../serve.mjs';
import { launch, phone, site } from '../tests/browser.mjs';
import { until } from '../tests/player_steps.mjs';

/** Counts the bytes a page loads while `run` goes, by CDP; resolves with { bytes, files }. */
export async function countTransfer(context, page, run) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  const urls = new Map();
  const files = [];
  let bytes = 0;
  cdp.on('Network.responseReceived', (e) => urls.set(e.requestId, e.response));
  cdp.on('Network.loadingFinished', (e) => {
    const r = urls.get(e.requestId);
    if (!r || r.url.startsWith('data:')) return;
    bytes += e.encodedDataLength;
    const encoding = r.headers['content-encoding'] || r.headers['Content-Encoding'] || '';
    files.push({ path: new URL(r.url).pathname, bytes: e.encodedDataLength, status: r.status, encoding,
      worker: !!r.fromServiceWorker });
  });
  await run();
  await cdp.detach();
  return { bytes, files };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const server = await serve(site, { host: '127.0.0.1', port: 0, compressed: !process.argv.includes('--plain') });
  const served = { server, base: `http://127.0.0.1:${server.address().port}/` };
  const sockets = new Set();
  served.server.on('connection', (s) => sockets.add(s));
  const serverBytes = () => [...sockets].reduce((n, s) => n + s.bytesWritten, 0);
  const browser = await launch();
  try {
    const context = await phone(browser);
    const page = await context.newPage();
    const store = `transfer${process.pid}`;
    const first = await countTransfer(context, page, async () => {
      await page.goto(`${served.base}index.html?store=${store}`);
      await until(page, 'the menu', (f) => f.scene === 'MainMenu', 60_000);
      await page.waitForFunction(() => window.busgameOffline().worker === 'activated', null, { timeout: 60_000 });
    });
    const firstServer = serverBytes();
    const again = await countTransfer(context, page, async () => {
      await page.reload();
      await until(page, 'the menu', (f) => f.scene === 'MainMenu', 60_000);
    });
    console.log(JSON.stringify({
      transfer_bytes: first.bytes,
      server_bytes_first_visit: firstServer,
      reload_transfer_bytes: again.bytes,
      reload_server_bytes: serverBytes() - firstServer,
      files: first.files.length,
      largest: first.files.sort((a, b) => b.bytes - a.bytes).slice(0, 3),
      reload_from_worker: again.files.filter((f) => f.worker).length,
    }, null, 1));
  } finally {
    await browser.close();
    served.server.close();
  }
}
