// The page's load path on a phone's budget: cold loads (no cache, no service worker) at Fast 4G with the
// CPU slowed, each timed to the game's first frame; prints min/median/max, the bytes on the wire, and for
// the last load the request waterfall (start and end of each file, ms after navigation), and the page's
// own marks of each load (performance.mark, named busgame:*).
// Usage: node web/bench/first_frame.mjs [--runs N] [--throttle R] [--quality low|medium|high] [--profile FILE]
// (--profile: write a CPU profile of the last load to FILE, for the browser's developer tools)
import { writeFileSync } from 'node:fs';
import { launch, phone, startSite } from '../tests/browser.mjs';
import { watchNetwork } from './budget.mjs';
import { seed } from '../tests/player_steps.mjs';

const args = process.argv.slice(2);
const opt = (name, dflt) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : dflt; };
const runs = Number(opt('--runs', 5));
const throttle = Number(opt('--throttle', 4));
const quality = opt('--quality', 'high');
const profileTo = opt('--profile', null);

const served = await startSite(0);
const browser = await launch();
try {
  const context = await phone(browser);
  const store = `firstframe${process.pid}`;
  // A returning player: the save holds progress, as in the page benchmark.
  await seed(context, served.base, store, ['set Reward 1', 'set LevelPlayed 2', 'set btns 1']);
  const times = [];
  let bytes = 0;
  let waterfall = [];
  const markRuns = [];
  for (let run = 0; run < runs; run++) {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
    const wire = await watchNetwork(cdp);
    const requests = new Map();
    let navStart = null;
    cdp.on('Network.requestWillBeSent', (e) => {
      if (navStart === null) navStart = e.timestamp;
      requests.set(e.requestId, { url: new URL(e.request.url).pathname, start: e.timestamp, end: null, bytes: 0 });
    });
    cdp.on('Network.loadingFinished', (e) => {
      const r = requests.get(e.requestId);
      if (r) { r.end = e.timestamp; r.bytes = e.encodedDataLength; }
    });
    const profiling = profileTo && run === runs - 1;
    if (profiling) { await cdp.send('Profiler.enable'); await cdp.send('Profiler.start'); }
    await page.goto(`${served.base}index.html?store=${store}&quality=${quality}`);
    await page.waitForFunction(() => window.busgamePerf && window.busgamePerf.firstFrame !== null, null, { timeout: 60_000 });
    if (profiling) writeFileSync(profileTo, JSON.stringify((await cdp.send('Profiler.stop')).profile));
    times.push(await page.evaluate(() => window.busgamePerf.firstFrame));
    const marks = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType('mark')
      .filter((m) => m.name.startsWith('busgame:')).map((m) => [m.name.slice(8), m.startTime])));
    markRuns.push(marks);
    bytes = wire.bytes;
    waterfall = [...requests.values()].map((r) => ({ ...r, start: (r.start - navStart) * 1000,
      end: r.end === null ? null : (r.end - navStart) * 1000 }));
    await page.close();
  }
  const sorted = [...times].sort((a, b) => a - b);
  const r = Math.round;
  console.log(`Fast 4G, CPU ${throttle}x, quality ${quality}, ${runs} cold loads`);
  console.log('waterfall of the last load (ms after the first request):');
  for (const w of waterfall.sort((a, b) => a.start - b.start)) {
    console.log(`  ${String(r(w.start)).padStart(5)} .. ${String(w.end === null ? '?' : r(w.end)).padStart(5)}  ${w.url} ${w.bytes} B`);
  }
  console.log('page marks of each load (ms after navigation):');
  for (const marks of markRuns) console.log(`  ${Object.entries(marks).map(([k, v]) => `${k} ${r(v)}`).join(', ') || 'none'}`);
  console.log(`first frame: min ${r(sorted[0])} ms, median ${r(sorted[Math.floor(sorted.length / 2)])} ms, ` +
    `max ${r(sorted[sorted.length - 1])} ms (all: ${times.map(r).join(' ')}); ${bytes} B on the wire`);
  console.log(JSON.stringify({ throttle, quality, runs, first_frame_min_ms: r(sorted[0]),
    first_frame_median_ms: r(sorted[Math.floor(sorted.length / 2)]), first_frame_max_ms: r(sorted[sorted.length - 1]),
    transfer_bytes: bytes }));
} finally {
  await browser.close();
  served.server.close();
}
