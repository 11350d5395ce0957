// The menu's choices on the page: the garage arrows take a tap anywhere on them, the graphics screen's
// Low / Medium / High is a render quality that Apply puts in use and the browser remembers (a first start
// picks one from a measurement, which never overrides a choice), and the mode,
// weather and level screens mark what was chosen and say what the weather choice does (nothing: each
// level's night and rain are fixed).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { artifactPath, closePhone, openPhone, phone, watchErrors } from './browser.mjs';
import { closeAds, seed, tapOp, until } from './player_steps.mjs';

describe('the menu\'s choices', () => {
  let site, browser, context, page, errors, fingers;
  const store = `choices${process.pid}`;
  before(async () => {
    ({ site, browser, context, page, errors, fingers } = await openPhone());
    await seed(context, site.base, store, ['set Reward 1', 'set LevelPlayed 3']);
  });
  after(() => closePhone({ site, browser, errors }));

  const toMenu = async () => {
    await until(page, 'the menu', (f) => f.scene === 'MainMenu');
    await closeAds(page, 1500);
  };
  const chosen = (op) => page.locator(`[data-op="${op}"]`).evaluateAll((els) => els.map((e) => e.classList.contains('chosen')));
  // The most pixels per CSS pixel the view draws (it draws fewer while frames run late).
  const pixelRatio = () => page.evaluate(() => window.busgameView().pixelRatioLimit);
  // The view takes a quality with its next frame (in its worker): the limit it reports once it drew one.
  const ratioBecomes = async (want) => {
    await page.waitForFunction((r) => window.busgameView().pixelRatioLimit === r, want, { timeout: 5000 }).catch(() => {});
    return pixelRatio();
  };

  test('the garage arrows take a tap on their upper part; the graphics quality is applied and remembered', async () => {
    await page.goto(`${site.base}index.html?store=${store}`);
    await toMenu();
    await tapOp(page, 'play');
    // A finger near the top of ▶: the pressed look must not move the button out from under it.
    const next = await page.locator('[data-op="nextTrain"]').boundingBox();
    await fingers.down(1, next.x + next.width / 2, next.y + next.height * 0.15);
    await page.waitForTimeout(80);
    await fingers.up(1);
    await page.locator('[data-name="BusSpecs[1]"]').waitFor({ timeout: 3000 });
    await tapOp(page, 'previousTrain');
    await tapOp(page, 'SelectFirst');
    await tapOp(page, 'selectTrain');
    await closeAds(page, 600);

    const before = await pixelRatio();
    await page.locator('[data-quality="high"]').tap();
    await page.locator('[data-name="GraphicsSelectionPanel"] .choice-note', { hasText: 'High chosen' }).waitFor();
    assert.equal(await pixelRatio(), before, 'a choice alone changes nothing yet');
    await tapOp(page, 'OpenGraphicsPanel');
    await page.locator('[data-name="GraphicsSelectionPanel"] .choice-note', { hasText: 'Applied: High' }).waitFor();
    assert.equal(await ratioBecomes(1.5), 1.5, 'High draws up to 1.5 pixels per CSS pixel');
    assert.equal(await page.evaluate(() => localStorage.getItem('busgame.quality')), 'high');
    assert.deepEqual(await page.locator('.quality-option.chosen').evaluateAll((els) => els.map((e) => e.dataset.quality)), ['high']);
    // Low, left with the back button, is not taken.
    await page.locator('[data-quality="low"]').tap();
    await tapOp(page, 'CloseGraphicsPanel');
    assert.equal(await pixelRatio(), 1.5);

    await page.reload();
    await toMenu();
    assert.equal(await ratioBecomes(1.5), 1.5, 'the reloaded page draws as High');
    assert.deepEqual(errors, []);
  });

  test('a first start measures and keeps its pick; a choice, stored or by the address, is left alone', async () => {
    const fresh = await phone(browser, { measured: false });
    await seed(fresh, site.base, store, ['set Reward 1', 'set LevelPlayed 3']);
    const p = await fresh.newPage();
    const errs = watchErrors(p);
    const url = `${site.base}index.html?store=${store}`;
    const picks = () => p.evaluate(() => ({ probe: window.busgamePerf.probe.state, view: window.busgameView().quality,
      measured: localStorage.getItem('busgame.quality.measured'), choice: localStorage.getItem('busgame.quality') }));
    const menu = async () => {
      await until(p, 'the menu', (f) => f.scene === 'MainMenu');
      await p.waitForTimeout(2000);  // longer than the probe takes on this machine
    };
    await p.goto(`${url}&quality=high`);
    await menu();
    assert.deepEqual(await picks(), { probe: 'off', view: 'high', measured: null, choice: null }, '?quality= measures nothing');
    await p.evaluate(() => localStorage.setItem('busgame.quality', 'low'));
    await p.goto(url);
    await menu();
    assert.deepEqual(await picks(), { probe: 'off', view: 'low', measured: null, choice: 'low' }, 'a stored choice measures nothing');

    await p.evaluate(() => localStorage.removeItem('busgame.quality'));
    await p.reload();
    await p.waitForFunction(() => window.busgamePerf?.probe?.state === 'done', null, { timeout: 30_000 });
    // The view takes the pick with its next frame.
    await p.waitForFunction(() => window.busgameView().quality === localStorage.getItem('busgame.quality.measured'), null,
      { timeout: 5000 }).catch(() => {});
    const first = await picks();
    assert.ok(['low', 'medium', 'high'].includes(first.view), `a pick in use: ${first.view}`);
    assert.deepEqual(first, { probe: 'done', view: first.view, measured: first.view, choice: null }, 'kept apart from a choice');
    await p.reload();
    await menu();
    assert.deepEqual(await picks(), { ...first, probe: 'off' }, 'the next start uses it and measures nothing');
    await closeAds(p, 1500);
    await p.screenshot({ path: artifactPath('choices-measured-menu.png') });
    await tapOp(p, 'play');
    await tapOp(p, 'SelectFirst');
    await tapOp(p, 'selectTrain');
    await closeAds(p, 600);
    await p.locator('[data-name="GraphicsSelectionPanel"] .choice-note', { hasText: 'picked for this device' }).waitFor();
    assert.deepEqual(await p.locator('.quality-option.chosen').evaluateAll((els) => els.map((e) => e.dataset.quality)), [first.view]);
    await p.screenshot({ path: artifactPath('choices-measured-graphics.png') });
    // The player's own choice wins over the pick, now and on the next start.
    const other = first.view === 'high' ? 'low' : 'high';
    await p.locator(`[data-quality="${other}"]`).tap();
    await tapOp(p, 'OpenGraphicsPanel');
    await p.reload();
    await menu();
    assert.deepEqual(await picks(), { probe: 'off', view: other, measured: first.view, choice: other });
    assert.deepEqual(errs, []);
    await fresh.close();
  });

  test('mode, weather and level screens mark the choice; the level buttons show their night and rain', async () => {
    await page.goto(`${site.base}index.html?store=${store}`);
    await toMenu();
    await tapOp(page, 'play');
    await tapOp(page, 'SelectFirst');
    await tapOp(page, 'selectTrain');
    await closeAds(page, 600);
    await tapOp(page, 'openModespanel');
    assert.deepEqual(await chosen('SelectMode'), [false, false, false], 'nothing marked before a choice');
    await page.locator('[data-op="SelectMode"]').nth(1).tap();
    await page.locator('[data-op="openModeWeatherPanel"]').waitFor();
    assert.deepEqual(await chosen('SelectMode'), [false, true, false]);
    await tapOp(page, 'openModeWeatherPanel');
    await closeAds(page, 600);
    await page.locator('[data-name="ModeWeatherPanel"] .choice-note', { hasText: 'night and rain are fixed' }).waitFor();
    await page.locator('[data-op="Selectweather"]').nth(2).tap();
    await page.locator('[data-op="openLevelPanel"]').waitFor();
    assert.deepEqual(await chosen('Selectweather'), [false, false, true]);
    // Back from the weather screen: the mode has to be chosen again, and shows no mark.
    await tapOp(page, 'closeModeWeatherPanel');
    assert.deepEqual(await chosen('SelectMode'), [false, false, false]);
    await page.locator('[data-op="SelectMode"]').nth(0).tap();
    await tapOp(page, 'openModeWeatherPanel');
    await closeAds(page, 600);
    await page.locator('[data-op="Selectweather"]').nth(0).tap();
    await tapOp(page, 'openLevelPanel');
    await closeAds(page, 400);

    // Level 1 is played by day, level 2 at night in the rain (the level tables).
    const look = (n) => page.locator(`[data-op="selectLevel"][data-arg="${n}"]`).evaluate((e) => [e.dataset.night, e.dataset.rain]);
    assert.deepEqual(await look(1), ['0', '0']);
    assert.deepEqual(await look(2), ['1', '1']);
    await page.locator('[data-name="LevelPanel"] .look-key').waitFor();
    await tapOp(page, 'selectLevel', 2);
    await page.locator('[data-op="loadSelectedLevel"]').waitFor();
    const marked = await page.locator('[data-op="selectLevel"].chosen').evaluateAll((els) => els.map((e) => e.dataset.arg));
    assert.deepEqual(marked, ['2']);
    // A locked level takes no tap and takes no mark.
    await page.locator('[data-op="selectLevel"][data-arg="10"]').tap({ force: true });
    await page.waitForTimeout(200);
    assert.deepEqual(await page.locator('[data-op="selectLevel"].chosen').evaluateAll((els) => els.map((e) => e.dataset.arg)), ['2']);
    assert.deepEqual(errors, []);
  });
});
