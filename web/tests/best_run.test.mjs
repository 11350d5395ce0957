// The best run of a level as a ghost: level 1 finished twice on the gas pedal, the first time with a stop
// on the way; the second run is drawn with the first one's ghost beside it, its complete menu says it
// beat the best, and the level button shows the better time; the screen is kept on while driving, and
// the first tap asks for full screen. Screenshots go to build/web/artifacts.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { artifactPath, closePhone, openPhone } from './browser.mjs';
import { centre, closeAds, inLevel, menuToLevel, seed, startDriving, tapOp, until, untilClosingAds } from './player_steps.mjs';

const completeMenuUp = (f) => f.ui.some(function has(n) { return n.n === 'levelCompleteMenu' || (n.c || []).some(has); });
const ghostOf = (page) => page.evaluate(() => window.busgameGhost());

describe('the best run as a ghost', () => {
  let site, browser, context, page, errors, fingers;
  const store = `ghost${process.pid}`;
  before(async () => {
    ({ site, browser, context, page, errors, fingers } = await openPhone());
    await seed(context, site.base, store, ['set Reward 1']);
    // Counts the page's requests for full screen (passed on to the browser's own).
    await page.addInitScript(() => {
      const own = Element.prototype.requestFullscreen;
      window.fullscreenAsks = 0;
      Element.prototype.requestFullscreen = function ask(...args) { window.fullscreenAsks++; return own.apply(this, args); };
    });
  });
  after(() => closePhone({ site, browser, errors }));

  // Drives level 1 to its finish on the gas pedal; `stop` seconds into the run the foot comes off for a while.
  async function driveToFinish({ stop, during } = {}) {
    await startDriving(page);
    const gas = await centre(page, '[data-name="GasBtn"]');
    await fingers.down(1, gas.x, gas.y);
    if (stop) {
      await page.waitForTimeout(stop * 1000);
      await fingers.up(1);
      await page.waitForTimeout(2500);
      await fingers.down(1, gas.x, gas.y);
    }
    await during?.();
    const done = await until(page, 'the finish', completeMenuUp, 90_000);
    await fingers.up(1);
    await closeAds(page, 1500);
    return done;
  }

  // From the menu through the garage to the graphics panel (as menuToLevel goes).
  async function toGraphicsPanel() {
    await tapOp(page, 'play');
    await tapOp(page, 'SelectFirst').catch(() => tapOp(page, 'selectTrain'));
    await page.waitForTimeout(200);
    if (await page.locator('[data-op="selectTrain"]:not(.unavailable)').count()) await tapOp(page, 'selectTrain');
    await closeAds(page);
  }

  async function toLevelPanel() {
    await tapOp(page, 'openModespanel');
    await tapOp(page, 'SelectMode');
    await tapOp(page, 'openModeWeatherPanel');
    await closeAds(page);
    await tapOp(page, 'Selectweather');
    await tapOp(page, 'openLevelPanel');
    await closeAds(page);
  }

  test('level 1 twice, the second time faster: the ghost drives beside it and the level button shows the better time', async () => {
    await page.goto(`${site.base}index.html?store=${store}`);
    await until(page, 'the menu', (f) => f.scene === 'MainMenu');
    await closeAds(page, 1500);
    await menuToLevel(page, 1);
    assert.equal(await page.evaluate(() => window.fullscreenAsks), 1, 'full screen asked for once, on the first tap');
    assert.equal((await ghostOf(page)).drawn, false, 'no ghost before a first finish');
    await driveToFinish({ stop: 2 });
    const first = (await ghostOf(page)).result;
    assert.ok(first && first.ms > 0, `the first run is timed (${JSON.stringify(first)})`);
    await page.locator('[data-path="levelCompleteMenu"] .best-run', { hasText: 'Your time' }).waitFor();

    await tapOp(page, 'OnRestartClick');
    await untilClosingAds(page, 'level 1 again', (f) => inLevel(f, 1) && f.car && !completeMenuUp(f), 40_000);
    await closeAds(page, 1500);
    let seen = null;
    const second = await driveToFinish({
      during: async () => {
        // A few seconds in, the ghost has fallen behind where the first run stopped for a while.
        await page.waitForTimeout(3500);
        seen = await ghostOf(page);
        assert.equal((await page.evaluate(() => window.busgameApp())).wakeLock, true, 'the screen is kept on while driving');
        await page.screenshot({ path: artifactPath('ghost.png') });
      },
    });
    assert.ok(seen.drawn, `the ghost is drawn on the second run (${JSON.stringify(seen)})`);
    assert.equal(second.level, 1);
    const result = (await ghostOf(page)).result;
    assert.ok(result.beat && result.hits <= first.hits && result.ms < first.ms, `faster: ${JSON.stringify({ first, result })}`);
    await page.locator('[data-path="levelCompleteMenu"] .best-run.beat', { hasText: 'New best!' }).waitFor();
    assert.equal((await page.evaluate(() => window.busgameApp())).wakeLock, false, 'and let go at the finish');
    await page.screenshot({ path: artifactPath('ghost-new-best.png') });

    // Home, and through to the level buttons: level 1 shows the better time.
    await tapOp(page, 'OnHomeClick');
    await untilClosingAds(page, 'the menu', (f) => f.scene === 'MainMenu', 40_000);
    await closeAds(page, 1500);
    const time = `${(Math.round(result.ms / 100) / 10).toFixed(1)} s`;
    await toGraphicsPanel();
    // The graphics panel has the ghost's switch.
    await page.locator('[data-ghost-toggle]', { hasText: 'on' }).waitFor();
    await toLevelPanel();
    const badge = page.locator('[data-op="selectLevel"][data-arg="1"] .best-run');
    await badge.waitFor();
    assert.equal(await badge.textContent(), `${time}\n${result.hits} ${result.hits === 1 ? 'hit' : 'hits'}`);
    assert.equal(await page.locator('[data-op="selectLevel"][data-arg="2"] .best-run').count(), 0, 'no best on a level never finished');
    await page.screenshot({ path: artifactPath('level-buttons-best.png') });
    assert.deepEqual(errors, []);
  });

  test('the best is kept across a reload, and the switch in the graphics panel turns the ghost off', async () => {
    await page.reload();
    await until(page, 'the menu', (f) => f.scene === 'MainMenu');
    await page.waitForFunction(() => window.busgameGhost().best[1] !== undefined);
    await closeAds(page, 1500);
    await toGraphicsPanel();
    await page.locator('[data-ghost-toggle]').tap();
    await page.locator('[data-ghost-toggle]', { hasText: 'off' }).waitFor();
    await toLevelPanel();
    await tapOp(page, 'selectLevel', 1);
    await tapOp(page, 'loadSelectedLevel');
    await untilClosingAds(page, 'level 1', (f) => inLevel(f, 1), 40_000);
    await closeAds(page, 1500);
    await startDriving(page);
    await page.waitForTimeout(500);
    assert.equal((await ghostOf(page)).drawn, false, 'switched off, no ghost');
    assert.deepEqual(errors, []);
  });
});
