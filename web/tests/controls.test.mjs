// Held controls let go when they should: a finger lifted while its control is off the page, a pause, a
// scheme switch, the page losing focus or going out of sight, the phone turned; and the arrow keys steer
// only where the level shows a way to steer.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, phone, startSite, watchErrors } from './browser.mjs';
import { Fingers, centre, closeAds, frameOf, menuToLevel, seed, startDriving, until } from './player_steps.mjs';

const inputOf = (page) => page.evaluate(() => window.busgameInput());

describe('held controls', () => {
  let site, browser, context, page, errors, fingers, cdp;
  const store = `controls${process.pid}`;
  before(async () => {
    site = await startSite();
    browser = await launch();
    context = await phone(browser);
    page = await context.newPage();
    errors = watchErrors(page);
    cdp = await context.newCDPSession(page);
    await seed(context, site.base, store, ['set Reward 1', 'set LevelPlayed 3', 'set btns 1']);
  });
  after(async () => {
    if (errors?.length) console.log(`page errors:\n${errors.join('\n')}`);
    await browser?.close();
    site?.server.close();
  });

  // A second finger's tap, while the first one stays down.
  async function tapWith(id, selector) {
    const at = await centre(page, `${selector}:not(.unavailable)`);
    await fingers.down(id, at.x, at.y);
    await fingers.up(id);
    await page.waitForTimeout(150);
  }
  // A fresh page on the save, in level n, driving; no finger down.
  async function driveLevel(n) {
    await fingers?.liftAll();
    fingers = new Fingers(cdp);
    await page.goto(`${site.base}index.html?store=${store}`);
    await until(page, 'the menu', (f) => f.scene === 'MainMenu');
    await closeAds(page, 1500);
    await menuToLevel(page, n);
    await startDriving(page);
    await closeAds(page, 800);
  }
  async function holdGas() {
    const gas = await centre(page, '[data-name="GasBtn"]');
    await fingers.down(1, gas.x, gas.y);
    await until(page, 'the gas held', (f) => f.car.throttle === 1, 5000);
  }

  test('on a level without steering the arrow keys do not steer; the gas lets go on a pause, blur, hiding and a turn', async () => {
    await driveLevel(1);

    await page.keyboard.down('ArrowUp');
    await page.keyboard.down('ArrowRight');
    await until(page, 'the bus moving on the keys', (f) => f.car.speed > 2, 10_000);
    await page.waitForTimeout(500);
    const keyed = await frameOf(page);
    assert.equal(keyed.car.steer, 0, 'no steering on level 1, so the right arrow steers nothing');
    assert.equal((await inputOf(page)).steer, 0);
    await page.keyboard.up('ArrowRight');
    await page.keyboard.up('ArrowUp');

    // Held gas, paused with another finger, lifted during the pause, resumed: the bus stays put.
    await holdGas();
    await tapWith(2, '[data-op="OnPauseClick"]');
    await until(page, 'the pause menu', (f) => f.ui.some(function has(n) { return n.n === 'pauseMenu' || (n.c || []).some(has); }));
    await page.waitForTimeout(200);
    const paused = await inputOf(page);
    assert.deepEqual([paused.pointers, paused.throttle], [0, 0], 'the pause lets go of the gas');
    await fingers.up(1);
    await tapWith(2, '[data-op="OnResumeClick"]');
    await closeAds(page, 300);
    await page.waitForTimeout(500);
    assert.equal((await frameOf(page)).car.throttle, 0, 'after the resume no gas is held');
    assert.equal((await inputOf(page)).pointers, 0);

    // The page losing focus, going out of sight, and the phone turned upright each let go of the gas.
    const events = {
      blur: () => page.evaluate(() => window.dispatchEvent(new Event('blur'))),
      hidden: () => page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        document.dispatchEvent(new Event('visibilitychange'));
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
        document.dispatchEvent(new Event('visibilitychange'));
      }),
      turned: async () => {
        const size = page.viewportSize();
        await page.setViewportSize({ width: size.height, height: size.width });
        await page.waitForTimeout(200);
        await page.setViewportSize(size);
      },
    };
    for (const [name, happen] of Object.entries(events)) {
      await holdGas();
      await happen();
      await page.waitForTimeout(200);
      const input = await inputOf(page);
      assert.deepEqual([input.pointers, input.throttle], [0, 0], `${name} lets go of the gas`);
      await fingers.up(1);
      await closeAds(page, 600);  // coming back to the front brings an app-open ad
    }
    assert.deepEqual(errors, []);
  });

  test('a steering finger held through a scheme switch lets go when lifted', async () => {
    await driveLevel(4);
    const right = await centre(page, '[data-name="RightBtn"]');
    await fingers.down(1, right.x, right.y);
    await until(page, 'steering right', (f) => f.car.steer > 0.5, 5000);
    // The other thumb switches to tilting (no sensor here): the steering buttons leave the screen.
    await tapWith(2, '[data-op="openControlSettings"]');
    await tapWith(2, '[data-op="selectTilt"]');
    await tapWith(2, '[data-op="Back"]');
    await until(page, 'tilt chosen', (f) => f.controlType === 'gyro');
    await fingers.up(1);
    await page.waitForTimeout(500);
    assert.equal((await inputOf(page)).pointers, 0, 'the lifted finger is let go');
    assert.equal((await frameOf(page)).car.steer, 0, 'and steers no more');
    assert.deepEqual(errors, []);
  });
});
