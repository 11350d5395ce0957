// The page's save at its edges: two tabs on one save, a browser that will not keep it (storage refused,
// storage full), the browser asked to keep it, and what the player is told about a save that was partly
// or not at all readable.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, nativeRunner, phone, startSite, watchErrors } from './browser.mjs';
import { closeAds, seed, tapOp, until } from './player_steps.mjs';
import { putSave, readSave } from './save_steps.mjs';

const status = (page) => page.evaluate(() => window.busgameSave.status());
const menu = (page) => until(page, `the menu (${page.url()})`, (f) => f.scene === 'MainMenu', 45_000);
// The game runs on the save (no need to wait for the menu) and the page's first copy is kept.
const playing = (page) => page.waitForFunction(() => window.busgameSave?.live && window.busgameSave.status().commits > 0, null, { timeout: 45_000 });
const kept = (page, upTo) => page.waitForFunction((n) => window.busgameSave.status().durable >= n, upTo);

// Switches the page's storage off and on from the test: indexedDB.open refused (a private window),
// a put refused as over quota, and navigator.storage.persist counted.
const storageSwitches = () => {
  window.__storage = { refuseOpen: false, full: false, persistAsked: 0, ...window.__storage };
  const open = IDBFactory.prototype.open;
  IDBFactory.prototype.open = function (...args) {
    if (window.__storage.refuseOpen) throw new DOMException('The user denied permission to access the database.', 'SecurityError');
    return open.apply(this, args);
  };
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    if (window.__storage.full) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    return put.apply(this, args);
  };
  if (navigator.storage) navigator.storage.persist = async () => { window.__storage.persistAsked++; return true; };
};

describe('the page\'s save', () => {
  let site, browser, context;
  before(async () => {
    site = await startSite();
    browser = await launch();
    context = await phone(browser);
    await context.addInitScript(storageSwitches);
  });
  after(async () => {
    await browser?.close();
    site?.server.close();
  });

  test('two tabs: the second is refused and writes nothing, until it takes over; then the first stops', async () => {
    const store = `tabs${process.pid}`;
    const first = await context.newPage();
    const errors = watchErrors(first);
    await first.goto(`${site.base}index.html?store=${store}`);
    await playing(first);
    const owner = (await status(first)).owner;

    const second = await context.newPage();
    await second.goto(`${site.base}index.html?store=${store}`);
    await second.locator('[data-save-overlay="refused"]', { hasText: 'open in another tab' }).waitFor();
    // The first goes on saving; the second has started no game and made no copy.
    await first.evaluate(() => window.busgameSave.write('tabs', 1));
    await kept(first, (await status(first)).written);
    assert.deepEqual(await second.evaluate(() => [window.busgameFrame, window.busgameSave.status().commits]), [undefined, 0]);
    assert.equal((await readSave(second, store)).owner, owner);

    // A scripted run on the held save is refused too, as a second game on a save file is.
    const scripted = await context.newPage();
    await scripted.goto(`${site.base}index.html?script=${encodeURIComponent('data:text/plain,set tabs 50')}&store=${store}`);
    await scripted.waitForFunction(() => window.busgameExit !== undefined);
    assert.equal(await scripted.evaluate(() => window.busgameExit), 1);
    await scripted.close();

    await second.locator('[data-save-takeover]').click();
    await playing(second);
    assert.equal((await second.evaluate(() => window.busgameSave.live())).tabs, 1, 'it plays the first tab\'s save');
    await first.locator('[data-save-overlay="taken-over"]', { hasText: 'opened in another tab' }).waitFor();
    const lost = await status(first);
    assert.equal(lost.lost, true);
    // The first tab's game has stopped; a late write in it is never copied over the second's save.
    await first.evaluate(() => window.busgameSave.write('tabs', 99));
    await second.evaluate(() => window.busgameSave.write('tabs', 2));
    await kept(second, (await status(second)).written);
    await first.waitForTimeout(300);
    const record = await readSave(second, store);
    assert.equal(record.owner, (await status(second)).owner);
    assert.equal(record.values.tabs, 2);
    assert.equal((await status(first)).commits, lost.commits, 'no copy from the first tab after it lost the save');

    // Taking it back reloads the first tab on the second's save.
    await first.locator('[data-save-takeover]').click();
    await playing(first);
    assert.equal((await first.evaluate(() => window.busgameSave.live())).tabs, 2);
    await second.locator('[data-save-overlay="taken-over"]').waitFor();
    assert.deepEqual(errors, []);
    await first.close();
    await second.close();
  });

  test('storage refused: the game goes on unsaved, says so, and saves once the browser lets it', async () => {
    const store = `refused${process.pid}`;
    const page = await context.newPage();
    await page.addInitScript(() => { window.__storage = { ...window.__storage, refuseOpen: true }; });
    await page.goto(`${site.base}index.html?store=${store}`);
    await page.locator('[data-save-notice="status"]', { hasText: 'Progress is not being saved' }).waitFor();
    await menu(page);
    await closeAds(page, 1500);
    await tapOp(page, 'GetCoins');
    await page.locator('[data-path="coin_collect"]', { hasText: '150' }).waitFor();
    const unsaved = await status(page);
    assert.ok(unsaved.unsaved && unsaved.durable < unsaved.written, JSON.stringify(unsaved));

    await page.evaluate(() => { window.__storage.refuseOpen = false; });
    await page.locator('[data-save-notice="status"]', { hasText: 'saved again' }).waitFor({ timeout: 15_000 });
    const after = await status(page);
    assert.equal(after.durable, after.written);
    assert.equal(after.values.coin_collect, 150);
    assert.equal(after.values.Reward, 1);
    await page.close();

    const again = await context.newPage();
    await again.goto(`${site.base}index.html?store=${store}`);
    const f = await menu(again);
    assert.equal(f.coins, 150, 'the reward written while storage was refused is in the save');
    await again.close();
  });

  test('storage full: the writes are kept and retried until they land; a save never read is not overwritten', async () => {
    const store = `full${process.pid}`;
    const page = await context.newPage();
    await page.goto(`${site.base}index.html?store=${store}`);
    await menu(page);
    await page.waitForFunction(() => window.busgameSave.status().commits > 0);
    await page.evaluate(() => { window.__storage.full = true; });
    await page.evaluate(() => { window.busgameSave.write('full', 1); window.busgameSave.write('full', 2); });
    await page.locator('[data-save-notice="status"]', { hasText: 'Progress is not being saved: the browser\'s storage for this page is full' }).waitFor();
    const frames = () => page.evaluate(() => window.busgamePerf.parts.frames);
    const framesBefore = await frames();
    await page.waitForTimeout(500);
    assert.ok(await frames() > framesBefore, 'the game goes on');
    await page.evaluate(() => { window.__storage.full = false; });
    await page.locator('[data-save-notice="status"]', { hasText: 'Your progress is saved again.' }).waitFor({ timeout: 15_000 });
    assert.equal((await status(page)).values.full, 2);
    await page.close();

    // A page that could not read the save at start must not write its fresh game over it later.
    const blind = await context.newPage();
    await blind.addInitScript(() => { window.__storage = { ...window.__storage, refuseOpen: true }; });
    await blind.goto(`${site.base}index.html?store=${store}`);
    await menu(blind);
    await blind.evaluate(() => { window.__storage.refuseOpen = false; });
    await blind.locator('[data-save-notice="status"]', { hasText: 'a saved game from before was found' }).waitFor({ timeout: 15_000 });
    assert.equal((await readSave(blind, store)).values.full, 2);
    await blind.close();
  });

  test('the browser is asked to keep the save at the first purchase, once', async () => {
    const store = `persist${process.pid}`;
    await seed(context, site.base, store, ['set coin_collect 9000']);
    const page = await context.newPage();
    await page.goto(`${site.base}index.html?store=${store}`);
    await menu(page);
    await closeAds(page, 1500);
    await tapOp(page, 'CloseRewardPanel').catch(() => {});
    await tapOp(page, 'play');
    await page.waitForTimeout(800);  // the garage takes presses once it has opened
    assert.equal(await page.evaluate(() => window.__storage.persistAsked), 0, 'not before');
    // The garage's buttons take a click event (the page's hit test there is not this test's business).
    const press = async (op) => {
      await page.locator(`[data-op="${op}"]`).first().waitFor({ state: 'visible' });
      await page.locator(`[data-op="${op}"]`).first().dispatchEvent('click');
      await page.waitForTimeout(300);
    };
    for (const _ of [1, 2]) {
      await press('nextTrain');
      await press('purchaseTrain');
    }
    await page.waitForFunction(() => window.busgameSave.status().values.Player3 === 1);
    assert.equal(await page.evaluate(() => window.__storage.persistAsked), 1);
    await page.close();
  });

  test('a save kept by the earlier page (one IndexedDB record per file) is carried over', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'busgame-save-'));
    try {
      const file = join(dir, 'old.db');
      const script = join(dir, 'coins.txt');
      writeFileSync(script, 'set coin_collect 777\n');
      execFileSync(nativeRunner, ['script', script, '--store', file]);
      const store = `legacy${process.pid}`;
      const page = await context.newPage();
      await page.goto(`${site.base}index.html?script=${encodeURIComponent('data:text/plain,wait 0')}`);
      await page.waitForFunction(() => window.busgameExit !== undefined);
      await page.evaluate(async ({ name, bytes }) => {
        const db = await new Promise((ok, fail) => {
          const req = indexedDB.open('/save', 21);
          req.onupgradeneeded = () => req.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
          req.onsuccess = () => ok(req.result);
          req.onerror = () => fail(req.error);
        });
        const tx = db.transaction('FILE_DATA', 'readwrite');
        tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33206, contents: new Uint8Array(bytes) }, `/save/${name}.db`);
        await new Promise((ok) => { tx.oncomplete = ok; });
        db.close();
      }, { name: store, bytes: Array.from(readFileSync(file)) });
      await page.goto(`${site.base}index.html?store=${store}`);
      await page.waitForFunction(() => window.busgameSave?.live && window.busgameSave.status().commits > 0);
      assert.equal((await page.evaluate(() => window.busgameSave.live())).coin_collect, 777);
      assert.equal((await readSave(page, store)).files[`${store}.db`].length, readFileSync(file).length);
      await page.close();
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test('each kind of damage to the save is told in its own words', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'busgame-save-'));
    try {
      const db = join(dir, 'rows.db');
      execFileSync('sqlite3', [db, 'CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);' +
        "INSERT INTO settings VALUES ('coin_collect', 'lots'), ('LevelPlayed', 99999999999), ('Sound', 0);"]);
      const cases = [
        { files: (n) => ({ [`${n}.db`]: Array.from(readFileSync(db)) }), sound: 0,
          words: 'In your saved game, "coin_collect", "LevelPlayed" could not be read and were skipped. Everything else was kept.' },
        { files: (n) => ({ [`${n}.db`]: 'not a database at all' }), sound: 1,
          words: 'Your saved game could not be read. It was kept aside and a new game was started.' },
      ];
      for (const [i, c] of cases.entries()) {
        const store = `damaged${i}x${process.pid}`;
        const page = await context.newPage();
        await page.goto(`${site.base}index.html?script=${encodeURIComponent('data:text/plain,wait 0')}&store=${store}`);
        await page.waitForFunction(() => window.busgameExit !== undefined);
        await putSave(page, store, c.files(store));
        await page.goto(`${site.base}index.html?store=${store}`);
        await page.locator('[data-save-notice="opened"]', { hasText: c.words }).waitFor();
        await menu(page);
        assert.equal((await page.evaluate(() => window.busgameSave.live())).Sound, c.sound);
        assert.equal(await page.locator('[data-save-notice="status"]').count(), 0, 'the save itself is kept');
        await page.close();
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
