// A player's path through the page on a phone held sideways: the splash with its progress, the menu and
// the reward, the garage, level 1 driven to the finish on the on-screen gas pedal with the coins shown,
// the night rain level and the cabin view, level 3 steered by tilting, the wheel dragged round, and a
// reload that keeps the coins and the progress. Screenshots go to build/web/artifacts.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { artifactPath, closePhone, openPhone } from './browser.mjs';
import { centre, closeAds, frameOf, inLevel, menuToLevel, seed, startDriving, tapOp, until, untilClosingAds } from './player_steps.mjs';

describe('a player on a phone', () => {
  let site, browser, context, page, errors, fingers;
  const store = `player${process.pid}`;
  before(async () => {
    ({ site, browser, context, page, errors, fingers } = await openPhone());
  });
  after(() => closePhone({ site, browser, errors }));

  test('splash, menu, reward, garage, level 1 on the gas pedal to the finish, night rain level, cabin view', async () => {
    await page.goto(`${site.base}index.html?store=${store}`);
    await page.locator('[data-path="Splash"] .bar .fill').waitFor();
    const w1 = await page.locator('[data-path="Splash"] .bar .fill').evaluate((e) => parseFloat(e.style.width));
    await page.waitForTimeout(1500);
    const w2 = await page.locator('[data-path="Splash"] .bar .fill').evaluate((e) => parseFloat(e.style.width));
    assert.ok(w2 > w1, `the splash bar moves on (${w1}% then ${w2}%)`);

    await until(page, 'the menu', (f) => f.scene === 'MainMenu');
    await closeAds(page, 1500);
    await tapOp(page, 'GetCoins');
    await closeAds(page, 800);
    await page.locator('[data-path="coin_collect"]', { hasText: '150' }).waitFor();
    await page.screenshot({ path: artifactPath('menu.png') });

    // The garage shows the first bus, free; locked levels show their lock.
    await tapOp(page, 'play');
    await page.locator('[data-name="TrainPanel"]').waitFor();
    await page.screenshot({ path: artifactPath('garage.png') });
    await tapOp(page, 'closeTrainPanel');
    await menuToLevel(page, 1);
    assert.equal(await page.locator('[data-path="Lvl_num"]').textContent(), '1');

    await startDriving(page);
    const gas = await centre(page, '[data-name="GasBtn"]');
    await fingers.down(1, gas.x, gas.y);
    const moving = await until(page, 'the bus moving', (f) => f.car.speed > 3);
    assert.equal(moving.car.throttle, 1);
    await page.waitForTimeout(1500);
    await page.screenshot({ path: artifactPath('day-level.png') });
    const done = await until(page, 'the finish', (f) => f.ui.some(function has(n) { return n.n === 'levelCompleteMenu' || (n.c || []).some(has); }), 90_000);
    await fingers.up(1);
    assert.equal(done.coins, 450);
    await page.locator('[data-path="levelCompleteMenu"] .earned', { hasText: '+300 coins' }).waitFor();
    await closeAds(page, 1500);
    await page.screenshot({ path: artifactPath('level-complete.png') });
    // No button of the menu sits under a banner (the large one comes up in a lower corner).
    const rects = (sel) => page.locator(sel).evaluateAll((els) => els.map((e) => {
      const r = e.getBoundingClientRect();
      return { name: e.dataset.op || e.dataset.adBanner, l: r.left, r: r.right, t: r.top, b: r.bottom };
    }));
    const banners = await rects('#ads .ad-banner');
    assert.ok(banners.some((b) => b.name === '300x250'), 'the large banner is up beside the menu');
    for (const k of await rects('[data-path="levelCompleteMenu"] [data-op]'))
      for (const b of banners)
        assert.ok(k.r <= b.l || k.l >= b.r || k.b <= b.t || k.t >= b.b, `${k.name} is clear of the ${b.name} banner`);

    // Level 2 is played at night in the rain; its cabin view has the dashboard.
    await tapOp(page, 'OnNextClick');
    await untilClosingAds(page, 'level 2', (f) => inLevel(f, 2) && f.night && f.rain, 40_000);
    await closeAds(page, 1500);
    await startDriving(page);
    await fingers.down(1, gas.x, gas.y);
    await page.waitForTimeout(2500);
    await fingers.up(1);
    await page.screenshot({ path: artifactPath('night-rain-level.png') });
    await tapOp(page, 'openDashboard');
    await until(page, 'the cabin view', (f) => f.camera.mode === 'dashboard');
    await page.waitForTimeout(300);
    await page.screenshot({ path: artifactPath('dashboard-view.png') });
    await tapOp(page, 'closeDashboard');
    assert.deepEqual(errors, []);
  });

  test('a reload keeps the coins and the progress', async () => {
    await page.reload();
    await until(page, 'the menu', (f) => f.scene === 'MainMenu');
    const f = await until(page, 'the saved coins', (fr) => fr.coins === 450);
    assert.equal(f.progress, 1);
    await closeAds(page, 1500);
    await page.locator('[data-path="coin_collect"]', { hasText: '450' }).waitFor();
    assert.deepEqual(errors, []);
  });

  test('level 3 steered by tilting the phone, and the wheel dragged round', async () => {
    // A save that has taken the reward and finished level 2 (as after the first test, or on its own). The
    // page lets go of the save first: a tab playing it refuses a scripted run on it.
    await page.goto('about:blank');
    await seed(context, site.base, store, ['set Reward 1', 'set LevelPlayed 2']);
    await page.goto(`${site.base}index.html?store=${store}`);
    await until(page, 'the menu', (f) => f.scene === 'MainMenu');
    await closeAds(page, 1500);
    await menuToLevel(page, 3);
    // Level 3 asks for the control scheme.
    await tapOp(page, 'selectTilt');
    await until(page, 'tilt chosen', (f) => f.controlType === 'gyro');
    const cdp = await context.newCDPSession(page);
    const angle = await page.evaluate(() => screen.orientation?.angle ?? 0);
    // Held level first, then turned to the right: the axis that steers depends on the way it is held.
    const hold = (deg) => (angle === 90 || angle === 270
      ? { alpha: 0, beta: angle === 90 ? deg : -deg, gamma: 0 }
      : { alpha: 0, beta: 0, gamma: angle === 180 ? -deg : deg });
    // A phone's sensor reports all the time; the override reports once per change, so a small stream
    // of readings (with a jitter well inside the dead zone) stands in for it.
    let tiltDeg = 0;
    let jitter = 0;
    let streaming = true;
    const sensor = (async () => {
      while (streaming) {
        jitter = jitter > 0 ? -0.2 : 0.2;  // the browser rounds readings to 0.1°
        await cdp.send('DeviceOrientation.setDeviceOrientationOverride', hold(tiltDeg + jitter)).catch(() => {});
        await new Promise((r) => setTimeout(r, 60));
      }
    })();
    try {
      await page.waitForTimeout(200);
      await page.locator('[data-tilt-calibrate]').tap();
      await tapOp(page, 'Back');
      await startDriving(page);
      const gas = await centre(page, '[data-name="GasBtn"]');
      await fingers.down(1, gas.x, gas.y);
      await until(page, 'the bus moving', (f) => f.car.speed > 3);
      const straight = await frameOf(page);
      assert.ok(Math.abs(straight.car.steer) < 0.05, `held level the bus goes straight (steer ${straight.car.steer})`);
      tiltDeg = 15;
      const right = await until(page, 'steering right', (f) => f.car.steer > 0.3, 5000);
      tiltDeg = -15;
      await until(page, 'steering left', (f) => f.car.steer < -0.3, 5000);
      tiltDeg = 1.5;  // inside the dead zone
      await until(page, 'straight again', (f) => Math.abs(f.car.steer) < 0.05, 5000);
      assert.ok(right.car.speed > 0);
      // A sensor that goes quiet while the phone is turned stops steering.
      tiltDeg = 15;
      await until(page, 'steering right again', (f) => f.car.steer > 0.3, 5000);
      streaming = false;
      await sensor;
      await until(page, 'the stale tilt let go', (f) => Math.abs(f.car.steer) < 0.02, 5000);
    } finally {
      streaming = false;
    }
    await fingers.up(1);
    await cdp.send('DeviceOrientation.clearDeviceOrientationOverride');

    // The wheel: open the control settings, choose it, drag it round with one finger while the other
    // holds the gas; let go and it springs back.
    await tapOp(page, 'openControlSettings');
    await tapOp(page, 'selectSteering');
    await tapOp(page, 'Back');
    await until(page, 'wheel chosen', (f) => f.controlType === 'steeringWheel');
    const wheel = await centre(page, '[data-name="SterrWheel"]');
    const pedal = await centre(page, '[data-name="GasBtn"]');
    await fingers.down(1, pedal.x, pedal.y);
    const r = wheel.w * 0.4;
    await fingers.down(2, wheel.x, wheel.y - r);
    for (let a = 0; a <= 150; a += 15) {
      const t = ((a - 90) * Math.PI) / 180;
      await fingers.move(2, wheel.x + r * Math.cos(t), wheel.y + r * Math.sin(t));
    }
    const turned = await until(page, 'the wheel turned right', (f) => f.car.steer > 0.4, 3000);
    assert.equal(turned.car.throttle, 1, 'the gas stays held while the other finger steers');
    await fingers.up(2);
    await until(page, 'the wheel back in the middle', (f) => Math.abs(f.car.steer) < 0.02, 3000);
    await fingers.up(1);
    assert.deepEqual(errors, []);
  });
});
