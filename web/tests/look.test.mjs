// The page's look as a player meets it, with a screenshot of each screen in build/web/artifacts: every bus
// in the garage, level 1 with its pointers and the finish, level 2 at night in the rain (outside and in
// the cabin), level 3 with a hit, level 20 to the fail; and what the HUD must show on them.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { artifactPath, closePhone, openPhone } from './browser.mjs';
import { buttonsIfAsked, centre, closeAds, frameOf, inLevel, menuToLevel, seed, startDriving, tapOp, until, untilClosingAds } from './player_steps.mjs';

const hasNode = (name) => (f) => f.ui.some(function has(n) { return n.n === name || (n.c || []).some(has); });
const shot = (page, name) => page.screenshot({ path: artifactPath(`look-${name}.png`) });
const pointer = (page) => page.evaluate(() => {
  const p = document.querySelector('.look-pointer');
  return p.classList.contains('on') ? p.textContent : '';
});

describe('the look of the page', () => {
  let site, browser, context, page, errors, fingers;
  const store = `look${process.pid}`;
  before(async () => {
    ({ site, browser, context, page, errors, fingers } = await openPhone());
    await seed(context, site.base, store, ['set Reward 1', 'set LevelPlayed 19', 'set btns 1']);
    await page.goto(`${site.base}index.html?store=${store}&quality=high`);
    await until(page, 'the menu', (f) => f.scene === 'MainMenu', 60_000);
    await closeAds(page, 3000);
  });
  after(() => closePhone({ site, browser, errors }));

  test('each bus of the garage on its stand', async () => {
    await tapOp(page, 'play');
    for (let i = 0; i < 4; i++) {
      await page.locator(`[data-name="BusSpecs[${i}]"]`).waitFor();
      await page.waitForTimeout(700);
      await shot(page, `garage-bus${i}`);
      if (i < 3) await tapOp(page, 'nextTrain');
    }
    await tapOp(page, 'closeTrainPanel');
  });

  test('level 1: pointers to the engine, the belt and the gas; speedometer, progress and the finish', async () => {
    await menuToLevel(page, 1);
    assert.equal(await pointer(page), 'Start the engine');
    await shot(page, 'level1-pointer');
    await tapOp(page, 'StartEngine');
    await closeAds(page, 300);
    await until(page, 'the belt', hasNode('StartBus'));
    await page.waitForTimeout(100);
    assert.equal(await pointer(page), 'Fasten the seat belt');
    await tapOp(page, 'StartBus');
    await until(page, 'the bus free to drive', (f) => f.car && !f.adOnScreen);
    await page.waitForTimeout(100);
    assert.equal(await pointer(page), 'hold GAS');
    const gas = await centre(page, '[data-name="GasBtn"]');
    await fingers.down(1, gas.x, gas.y);
    await until(page, 'the bus moving', (f) => f.car.speed > 8);
    await page.waitForTimeout(1500);
    const f = await frameOf(page);
    const hud = await page.evaluate(() => ({ kmh: Number(document.querySelector('.look-speedo .kmh').textContent),
      progress: parseFloat(document.querySelector('.look-progress .fill').style.width), pointer: document.querySelector('.look-pointer.on') !== null }));
    assert.ok(Math.abs(hud.kmh - Math.abs(f.car.speed) * 3.6) < 15, `the speedometer reads ${hud.kmh} km/h at ${f.car.speed} m/s`);
    assert.ok(hud.progress > 0 && hud.progress < 100, `progress ${hud.progress}% on the way`);
    assert.equal(hud.pointer, false, 'no pointer once the bus rolls');
    await shot(page, 'level1-day');
    // Every control on screen is at least 48 CSS px each way.
    const small = await page.locator('#ui [data-op]:visible, #ui [data-name="GasBtn"]').evaluateAll((els) => els
      .map((e) => ({ n: e.dataset.name, r: e.getBoundingClientRect() })).filter(({ r }) => r.width > 0 && (r.width < 48 || r.height < 48))
      .map(({ n, r }) => `${n} ${r.width}x${r.height}`));
    assert.deepEqual(small, []);
    await until(page, 'the finish', (f2) => f2.outcome?.kind === 'complete', 90_000);
    await fingers.up(1);
    await page.waitForTimeout(2200);
    const done = await frameOf(page);
    assert.equal(await page.locator('.look-counter').textContent(), String(done.outcome.balance), 'the counter has counted up to the balance');
    assert.ok(await page.locator('.look-confetti .bit').count() > 0, 'confetti');
    await closeAds(page, 1000);
    await shot(page, 'level1-finish');
  });

  test('level 2 at night in the rain, outside and from the cabin', async () => {
    await tapOp(page, 'OnNextClick');
    await untilClosingAds(page, 'level 2', (f) => inLevel(f, 2) && f.night && f.rain, 40_000);
    await closeAds(page, 1500);
    await startDriving(page);
    const gas = await centre(page, '[data-name="GasBtn"]');
    await fingers.down(1, gas.x, gas.y);
    await page.waitForTimeout(2500);
    await shot(page, 'level2-night-rain');
    await tapOp(page, 'openDashboard');
    await until(page, 'the cabin view', (f) => f.camera.mode === 'dashboard');
    await page.waitForTimeout(500);
    await shot(page, 'level2-cabin');
    await fingers.up(1);
    await tapOp(page, 'closeDashboard');
  });

  // From the menu, or from a level through the pause menu, into level `n`, on the buttons if it asks.
  const intoLevel = async (n) => {
    if ((await frameOf(page)).scene !== 'MainMenu') {
      await tapOp(page, 'OnPauseClick');
      await tapOp(page, 'OnHomeClick');
      await until(page, 'the menu', (f) => f.scene === 'MainMenu', 40_000);
      await closeAds(page, 1500);
    }
    await menuToLevel(page, n);
    await buttonsIfAsked(page);
    await startDriving(page);
    const gas = await centre(page, '[data-name="GasBtn"]');
    await fingers.down(1, gas.x, gas.y);
    return gas;
  };

  test('level 3 driven straight: a hit is felt', async () => {
    await intoLevel(3);
    await until(page, 'a hit', (f) => f.hits >= 1, 40_000);
    await page.waitForTimeout(150);
    const hit = await page.evaluate(() => ({ taken: document.querySelectorAll('.look-hits .hit.taken').length,
      flash: document.querySelector('.look-vignette').classList.contains('on') }));
    assert.ok(hit.taken >= 1 && hit.flash, `one hit icon taken (${hit.taken}) and the vignette flashes`);
    await shot(page, 'level3-hit');
    await fingers.up(1);
  });

  test('level 20 driven straight: three hits are a fail, with its reason', async () => {
    const gas = await intoLevel(20);
    // An ad may come up on the way (it lets go of the pedal): it is closed and the gas pressed again.
    const deadline = Date.now() + 120_000;
    for (;;) {
      const f = await frameOf(page);
      if (f.outcome?.kind === 'fail') break;
      assert.ok(!f.outcome && Date.now() < deadline, `no fail (hits ${f.hits}, outcome ${f.outcome?.kind})`);
      if (f.adOnScreen) {
        await fingers.up(1);
        await closeAds(page, 300);
        await fingers.down(1, gas.x, gas.y);
      }
      await page.waitForTimeout(250);
    }
    await fingers.up(1);
    await page.waitForTimeout(2000);
    assert.equal(await page.locator('.look-reason').textContent(), '3 hits');
    await closeAds(page, 1000);
    await shot(page, 'fail');
    assert.deepEqual(errors, []);
  });
});
