// Replays from the page: level 1 played by touch records a script that the native runner replays to the
// page's own live trace, line for line; the pause menu's "Save replay" downloads that script; and a page
// opened with ?replay= plays it back with its badge and without the controls.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifactPath, launch, nativeRunner, phone, site as siteDir, startSite, watchErrors } from './browser.mjs';
import { Fingers, centre, closeAds, frameOf, inLevel, menuToLevel, seed, startDriving, tapOp, until } from './player_steps.mjs';

describe('replays from the page', () => {
  let site, browser, context, dir, recorded;
  const store = `replay${process.pid}`;
  before(async () => {
    site = await startSite();
    browser = await launch();
    context = await phone(browser);
    dir = mkdtempSync(join(tmpdir(), 'busgame-replay-'));
    // A save that is not empty: the replay must start from it.
    await seed(context, site.base, store, ['set Reward 1']);
  });
  after(async () => {
    await browser?.close();
    site?.server.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  test('level 1 played by touch: `busgame script` on the saved replay prints the live trace', async () => {
    const page = await context.newPage();
    const errors = watchErrors(page);
    const fingers = new Fingers(await context.newCDPSession(page));
    await page.goto(`${site.base}index.html?store=${store}`);
    await until(page, 'the menu', (f) => f.scene === 'MainMenu');
    await closeAds(page, 1500);
    await menuToLevel(page, 1);
    await startDriving(page);
    const gas = await centre(page, '[data-name="GasBtn"]');
    await fingers.down(1, gas.x, gas.y);
    await until(page, 'the bus moving', (f) => f.car && Math.abs(f.car.speed ?? 1) > 0.5, 10_000);
    await page.waitForTimeout(1500);
    await fingers.up(1);
    await tapOp(page, 'OnPauseClick');
    const save = page.locator('.save-replay');
    await save.waitFor({ state: 'visible', timeout: 10_000 });
    await page.screenshot({ path: artifactPath('replay-pause-menu.png') });
    const [download] = await Promise.all([page.waitForEvent('download'), save.tap()]);
    const file = join(dir, 'level1.script');
    await download.saveAs(file);

    const { script, live } = await page.evaluate(() => ({ script: window.busgameReplay(), live: window.busgameLiveTrace() }));
    // The game played on under the menu since the download: the file is how the replay began.
    assert.ok(script.startsWith(readFileSync(file, 'utf8')), 'the button saves the replay so far');
    writeFileSync(file, script);
    recorded = script;
    assert.match(script, /^set Reward 1$/m, 'the replay starts from the save');
    assert.match(script, /^frames \d+$/m);
    assert.match(script, /^tap /m, 'the taps are in it');
    assert.match(script, /^drive 1 /m, 'the gas pedal is in it');
    const replayed = execFileSync(nativeRunner, ['script', file], { encoding: 'utf8', maxBuffer: 64 << 20 });
    assert.ok(live.length > 20, `a live trace of ${live.length} lines`);
    assert.deepEqual(replayed.trimEnd().split('\n'), live);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('?replay= plays the replay of level 1 at real speed, with its badge and no controls', async () => {
    assert.ok(recorded, 'the first test recorded a replay');
    const file = `replay${process.pid}.script`;
    writeFileSync(join(siteDir, file), recorded);
    const page = await context.newPage();
    const errors = watchErrors(page);
    try {
      await page.goto(`${site.base}index.html?replay=${file}`);
      await page.locator('#replay-badge').waitFor({ state: 'visible', timeout: 10_000 });
      await until(page, 'the replay under way', (f) => f.frame > 60, 10_000);
      assert.equal(await page.locator('#controls').isVisible(), false);
      // Real speed: a second of wall time is about 60 frames, not the rest of the script at once.
      const before = (await frameOf(page)).frame;
      await page.waitForTimeout(1000);
      const moved = (await frameOf(page)).frame - before;
      assert.ok(moved > 0 && moved < 100, `${moved} frames in a second`);
      // The taps of the replay take it into level 1, where the player's controls stay hidden.
      await until(page, 'level 1 in the replay', (f) => inLevel(f, 1) && f.car, 40_000);
      assert.equal(await page.locator('#controls').isVisible(), false);
      const native = execFileSync(nativeRunner, ['script', join(siteDir, file)], { encoding: 'utf8', maxBuffer: 64 << 20 });
      const played = await page.evaluate(() => window.busgameLiveTrace());
      assert.deepEqual(played, native.trimEnd().split('\n').slice(0, played.length), 'the replay plays as the native runner does');
      await page.screenshot({ path: artifactPath('replay-badge.png') });
      assert.equal(await page.locator('.save-replay').count(), 0);
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
      rmSync(join(siteDir, file), { force: true });
    }
  });
});
