// The page's save against reloads, closed tabs and crashed tabs at random moments while the game writes:
// no value the page reported saved goes back, and the save always opens. "Reported saved" is what
// window.busgameSave.status().values holds: the values of the last copy IndexedDB confirmed.
//
// BUSGAME_RELOADS (default 12) ends of the page, a third each of reloads, closed tabs and crashed tabs;
// BUSGAME_RELOAD_SEED repeats a run (the seed is printed). docs/reliability.md gives the long run.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, phone, startSite } from './browser.mjs';

const reloads = Number(process.env.BUSGAME_RELOADS || 12);
const seed = Number(process.env.BUSGAME_RELOAD_SEED || Math.floor(Math.random() * 2 ** 31));
const KEYS = ['kill0', 'kill1', 'kill2', 'kill3'];

// A small seeded generator (mulberry32): the same seed gives the same moments.
function random(s) {
  let a = s >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
}

// The page once the game runs on the loaded save: what it opened, before the test's writes start.
async function opened(page) {
  await page.waitForFunction(() => window.busgameSave?.live && window.busgameSave.status().holdsLock,
    null, { timeout: 30_000 });
  return page.evaluate(() => ({ live: window.busgameSave.live(), problem: window.busgameSave.problem }));
}

// The game writes the four keys round robin, each value higher than any before, a few writes every frame
// and between frames, until the page ends.
const startWriting = (page) => page.evaluate((keys) => {
  const live = window.busgameSave.live();
  let n = Math.max(0, ...keys.map((k) => live[k] || 0));
  const write = () => { window.busgameSave.write(keys[n % keys.length], ++n); };
  setInterval(write, 0);
  const frame = () => { write(); write(); requestAnimationFrame(frame); };
  requestAnimationFrame(frame);
}, KEYS);

describe('the page\'s save against reloads at any moment', () => {
  let site, browser, context;
  before(async () => {
    site = await startSite();
    browser = await launch();
    context = await phone(browser);
  });
  after(async () => {
    await browser?.close();
    site?.server.close();
  });

  // A step that hangs fails the test instead of holding up the suite.
  test(`${reloads} reloads, closed and crashed tabs while the game writes: nothing reported saved is lost`, { timeout: 60_000 + reloads * 10_000 }, async () => {
    const rnd = random(seed);
    const store = `kill${process.pid}`;
    const url = `${site.base}index.html?store=${store}`;
    let page = await context.newPage();
    await page.goto(url);
    let reported = {};
    let checked = 0;
    const lost = [];
    const ends = { reload: 0, close: 0, crash: 0 };
    for (let i = 0; i <= reloads; i++) {
      const { live, problem } = await opened(page);
      assert.equal(problem, '', `end ${i}: the save opened with a problem: ${problem}`);
      for (const [key, value] of Object.entries(reported)) {
        checked++;
        const ok = KEYS.includes(key) ? (live[key] ?? -1) >= value : live[key] === value;
        if (!ok) lost.push(`end ${i}: ${key} reported ${value}, holds ${live[key]}`);
      }
      if (i === reloads) break;
      await startWriting(page);
      await page.waitForTimeout(50 + rnd() * 1200);
      // What the page reports saved, read as close to its end as the test can: a reload in the same
      // task's next turn, a crash or a close one message later. Copies in flight then may or may not land.
      const how = ['reload', 'close', 'crash'][i % 3];
      ends[how]++;
      const cdp = how === 'crash' ? await context.newCDPSession(page) : null;
      const saved = await page.evaluate((reload) => {
        const values = window.busgameSave.status().values;
        if (reload) setTimeout(() => location.reload(), 0);
        return values;
      }, how === 'reload');
      if (process.env.BUSGAME_RELOAD_VERBOSE) console.log(`end ${i}: ${how}, reported ${JSON.stringify(saved)}`);
      for (const [key, value] of Object.entries(saved)) {
        if (!KEYS.includes(key) || value >= (reported[key] ?? -1)) reported[key] = value;
      }
      if (how === 'reload') {
        await page.waitForNavigation({ waitUntil: 'commit' });
      } else {
        if (how === 'crash') {
          const crashed = page.waitForEvent('crash', { timeout: 10_000 });
          cdp.send('Page.crash').catch(() => {});  // never answered: the tab is gone
          await crashed;
        }
        await page.close();
        page = await context.newPage();
        await page.goto(url);
      }
    }
    const writes = Math.max(...KEYS.map((k) => reported[k] ?? 0));
    console.log(`seed ${seed}: ${reloads} ends (${ends.reload} reloads, ${ends.close} closed tabs, ${ends.crash} ` +
      `crashed tabs), ${writes} writes, reported values checked ${checked}, lost ${lost.length}`);
    assert.deepEqual(lost, []);
    assert.ok(writes > 0, 'the copies were reported saved');
    await page.close();
  });
});
