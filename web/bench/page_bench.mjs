// The page's speed on a phone-like budget: Chromium's CPU slowed 4x (CDP Emulation.setCPUThrottlingRate),
// a level with its scenery driven on the gas pedal for a while. Prints the time to the first frame, the
// frame-time percentiles and everything the page loaded, gzip-compressed; then one JSON line of the frame
// budget: work and frame percentiles, draw calls, triangles, first frame under Fast 4G, bytes on the wire,
// JS heap (web/bench/budget.mjs).
// Usage: node web/bench/page_bench.mjs [--port P] [--level N] [--seconds S] [--throttle R] [--quality low|medium|high]
// [--profile FILE] [--view worker|page]
// (--port: serve the page on that port, default a free one; --quality: the render quality, default high;
// --profile: write a CPU profile of the driving to FILE, for the browser's developer tools; --view page:
// the 3D view drawn on the page's thread, as where a browser cannot hand it a worker)
import { gzipSync } from 'node:zlib';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, phone, site, startSite } from '../tests/browser.mjs';
import { clearDraws, countDraws, drawLoad, heapMiB, watchNetwork, workerHeapsMiB } from './budget.mjs';
import { Fingers, buttonsIfAsked, centre, closeAds, menuToLevel, seed, startDriving, until } from '../tests/player_steps.mjs';

const args = process.argv.slice(2);
const opt = (name, dflt) => { const i = args.indexOf(name); return i >= 0 ? Number(args[i + 1]) : dflt; };
const level = opt('--level', 3);
const seconds = opt('--seconds', 15);
const throttle = opt('--throttle', 4);
const port = opt('--port', 0);
const qi = args.indexOf('--quality');
const quality = qi >= 0 ? args[qi + 1] : 'high';
const pi = args.indexOf('--profile');
const profileTo = pi >= 0 ? args[pi + 1] : null;
const vi = args.indexOf('--view');
const viewIn = vi >= 0 ? args[vi + 1] : 'worker';

const pct = (list, p) => {
  const s = [...list].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const ms = (v) => `${v.toFixed(1)} ms`;

const served = await startSite(port);
const browser = await launch();
try {
  const context = await phone(browser);
  const store = `bench${process.pid}`;
  await seed(context, served.base, store, ['set Reward 1', `set LevelPlayed ${level - 1}`, 'set btns 1']);

  await countDraws(context);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
  const wire = await watchNetwork(cdp);
  const loaded = new Set();
  const encodings = new Map();
  page.on('response', (r) => {
    const u = new URL(r.url());
    if (u.protocol !== 'http:') return;
    loaded.add(u.pathname);
    encodings.set(u.pathname, r.headers()['content-encoding']);
  });
  await page.goto(`${served.base}index.html?store=${store}&quality=${quality}${viewIn === 'page' ? '&view=page' : ''}`);
  await page.waitForFunction(() => window.busgamePerf && window.busgamePerf.firstFrame !== null, null, { timeout: 60_000 });
  const firstFrame = await page.evaluate(() => window.busgamePerf.firstFrame);
  await page.waitForFunction(() => window.busgamePerf.viewReady !== null, null, { timeout: 60_000 });
  const viewReady = await page.evaluate(() => window.busgamePerf.viewReady);

  let raw = 0, gz = 0;
  const files = [];
  for (const path of loaded) {
    const file = join(site, path.endsWith('/') ? `${path}index.html` : path);
    const bytes = readFileSync(file);
    const z = gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    gz += z;
    files.push(`${path} ${bytes.length} B (${z} B gzip)`);
  }

  await until(page, 'the menu', (f) => f.scene === 'MainMenu', 60_000);
  await closeAds(page, 2500);
  await menuToLevel(page, level);
  await buttonsIfAsked(page);
  await startDriving(page);
  const fingers = new Fingers(await context.newCDPSession(page));
  const gas = await centre(page, '[data-name="GasBtn"]');
  await fingers.down(1, gas.x, gas.y);
  await page.waitForTimeout(1000);
  await page.evaluate(() => {
    const p = window.busgamePerf;
    p.gaps.length = 0;
    p.work.length = 0;
    p.split.length = 0;
    p.viewWork.length = 0;
    p.viewDraws.length = 0;
    p.parts = { tick: 0, events: 0, frame: 0, ui: 0, rest: 0, view: 0, frames: 0 };
  });
  await clearDraws(page);
  if (profileTo) { await cdp.send('Profiler.enable'); await cdp.send('Profiler.start'); }
  await page.waitForTimeout(seconds * 1000);
  if (profileTo) {
    const { profile } = await cdp.send('Profiler.stop');
    writeFileSync(profileTo, JSON.stringify(profile));
  }
  const { gaps, work, split, parts, objects, ratio, where, viewWork } = await page.evaluate(() => ({ gaps: window.busgamePerf.gaps,
    work: window.busgamePerf.work, split: window.busgamePerf.split, parts: window.busgamePerf.parts, objects: window.busgameView().objects,
    ratio: window.busgameView().pixelRatio, where: window.busgameView().where, viewWork: window.busgamePerf.viewWork }));
  const repeated = await page.evaluate(() => window.busgamePerf.repeat(2000));
  const load = await drawLoad(page, where === 'page' ? 'webgl' : 'view');
  const counted = where === 'page' ? await drawLoad(page, 'view') : null;  // three.js's own count beside the WebGL calls
  const pageHeap = await heapMiB(cdp);
  const workerHeaps = await workerHeapsMiB(browser);
  const heap = pageHeap + Object.values(workerHeaps).reduce((a, b) => a + b, 0);
  await fingers.up(1);

  console.log(`CPU throttled ${throttle}x, level ${level} (${objects} world objects drawn, canvas at ${ratio.toFixed(2)}x CSS pixels at the end), ${seconds} s driving, ${gaps.length} frames`);
  console.log(`first frame: ${ms(firstFrame)} after navigation at Fast 4G (goal <= 1500 ms); the 3D view ready to draw at ${ms(viewReady)}`);
  console.log(`the 3D view draws ${where === 'worker' ? 'in a worker, off the page\'s thread' : 'on the page\'s thread'}: ` +
    `its own time per frame drawn p50 ${ms(pct(viewWork, 50))}, p95 ${ms(pct(viewWork, 95))}, p99 ${ms(pct(viewWork, 99))}, ` +
    `max ${ms(Math.max(...viewWork))} (${viewWork.length} frames drawn)`);
  console.log(`JS heap: ${pageHeap.toFixed(1)} MiB on the page` +
    `${Object.entries(workerHeaps).map(([url, mib]) => `, ${mib.toFixed(1)} MiB in the worker ${url}`).join('')} (goal <= 32 MiB in all)`);
  if (where === 'worker') console.log('  (the CPU throttle slows the page\'s thread only: Chromium throttles no worker, so the view\'s own time above is this machine\'s, not 4x)');
  if (counted) console.log(`draw calls: WebGL counted p95 ${load.calls} (max ${load.callsMax}), three.js counted p95 ${counted.calls} (max ${counted.callsMax})`);
  console.log(`frame time (gap between animation frames): p50 ${ms(pct(gaps, 50))}, p95 ${ms(pct(gaps, 95))}, p99 ${ms(pct(gaps, 99))}, max ${ms(Math.max(...gaps))} (goal p95 <= 16.7 ms)`);
  console.log(`work per frame (game step, UI, view): p50 ${ms(pct(work, 50))}, p95 ${ms(pct(work, 95))}, p99 ${ms(pct(work, 99))}, max ${ms(Math.max(...work))}`);
  const each = (v) => ms(v / Math.max(parts.frames, 1));
  const each3 = (v) => `${(v / Math.max(parts.frames, 1)).toFixed(3)} ms`;
  console.log(`  of which, mean per frame: game step ${each(parts.tick)}, its events ${each3(parts.events)}, frame export and read ${each3(parts.frame)} ` +
    `(goal <= 0.3 ms), UI update ${each3(parts.ui)} (goal <= 0.3 ms), controls, ads and sound ${each3(parts.rest)}, ` +
    `3D view ${each(parts.view)}${where === 'worker' ? ' (handing its frame to the worker)' : ''}`);
  // What the slowest twentieth of the frames spent their work on, part by part.
  const cut = pct(work, 95);
  const slow = split.filter((_, i) => work[i] >= cut);
  const mean = (k) => slow.reduce((sum, f) => sum + f[k], 0) / Math.max(slow.length, 1);
  console.log(`  the slowest 5 % of frames (work >= ${ms(cut)}), mean per frame: input ${mean(0).toFixed(2)} ms, game step ` +
    `${mean(1).toFixed(2)} ms, events ${mean(2).toFixed(2)} ms, frame read ${mean(3).toFixed(2)} ms, UI ${mean(4).toFixed(2)} ms, ` +
    `the rest ${mean(5).toFixed(2)} ms, 3D view ${mean(6).toFixed(2)} ms`);
  console.log(`  the same, timed 2000 times in a row on one standing frame: frame export and read ${repeated.read.toFixed(3)} ms, ` +
    `UI update ${repeated.ui.toFixed(3)} ms (goals <= 0.3 ms)`);
  console.log(`page: ${loaded.size} files, ${(raw / 1048576).toFixed(2)} MiB, ${(gz / 1048576).toFixed(2)} MiB gzip (goal <= 3 MB)`);
  for (const f of files) console.log(`  ${f}`);
  // The view's worker script is fetched by the browser for the worker: the network's conditions slow it,
  // but the page's CDP session never counts it, so it is counted as the copy the server sent.
  const WORKER = '/js/view_worker.js';
  const workerEncoding = encodings.get(WORKER);
  const workerFile = join(site, WORKER) + (workerEncoding === 'br' ? '.br' : workerEncoding === 'gzip' ? '.gz' : '');
  const workerBytes = loaded.has(WORKER) ? readFileSync(workerFile).length : 0;
  const onWire = wire.bytes + workerBytes;
  console.log(`on the wire: ${onWire} B (goal <= 1.5 MB): the page's ${wire.bytes} B as CDP counts them, and the view's worker ` +
    `script as served, ${workerBytes} B (${workerEncoding || 'uncompressed'}), which that count leaves out`);
  const r1 = (v) => Math.round(v * 10) / 10;
  console.log(JSON.stringify({ level, quality, throttle, seconds, view: where, frames: gaps.length, work_p50_ms: r1(pct(work, 50)),
    work_p95_ms: r1(pct(work, 95)), work_p99_ms: r1(pct(work, 99)), work_max_ms: r1(Math.max(...work)), frame_p95_ms: r1(pct(gaps, 95)),
    draw_calls: load.calls, draw_calls_max: load.callsMax, triangles: load.triangles, triangles_max: load.trianglesMax,
    first_frame_ms: Math.round(firstFrame), view_ready_ms: Math.round(viewReady), view_p50_ms: r1(pct(viewWork, 50)),
    view_p95_ms: r1(pct(viewWork, 95)), transfer_bytes: onWire, heap_mib: r1(heap) }));
} finally {
  await browser.close();
  served.server.close();
}
