// Steps of a player at the page, shared by the browser tests and the page benchmark: reading the frame
// the page drew, tapping the scene's buttons, closing ads, fingers held on the screen, and the way from
// the menu into a level.
import assert from 'node:assert/strict';

export const frameOf = (page) => page.evaluate(() => window.busgameFrame && window.busgameFrame());
// The level scene is loaded as "GamePlay" from the menu and as "Gameplay" from a level: one layout.
export const inLevel = (f, n) => (f.scene === 'GamePlay' || f.scene === 'Gameplay') && f.level === n;

export async function until(page, what, predicate, timeout = 30_000) {
  const end = Date.now() + timeout;
  for (;;) {
    const f = await frameOf(page);
    if (f && predicate(f)) return f;
    if (Date.now() > end) {
      const input = await page.evaluate(() => window.busgameInput && window.busgameInput());
      throw new Error(`timed out waiting for ${what}; last frame: scene ${f?.scene}, ad ${f?.adOnScreen}, ` +
        `car ${JSON.stringify(f?.car)}, input ${JSON.stringify(input)}`);
    }
    await page.waitForTimeout(100);
  }
}

// Waits for a frame, closing the full-screen ads that come up meanwhile.
export async function untilClosingAds(page, what, predicate, timeout) {
  const end = Date.now() + timeout;
  for (;;) {
    const f = await frameOf(page);
    if (f && predicate(f)) return f;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last frame: scene ${f?.scene}, ad ${f?.adOnScreen}`);
    if (f?.adOnScreen) await page.locator('[data-ad-close]').tap().catch(() => {});
    await page.waitForTimeout(100);
  }
}

// Closes every full-screen ad that comes up within `ms` (the game shows them at fixed moments).
export async function closeAds(page, ms = 600) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const f = await frameOf(page);
    if (f?.adOnScreen) {
      // The ad may close itself between the read and the tap: a short try, then look again.
      await page.locator('[data-ad-close]').tap({ timeout: 2000 }).catch(() => {});
      await page.waitForTimeout(150);
    } else {
      await page.waitForTimeout(100);
    }
  }
}

// Taps the button of an operation once it is on screen and pressable.
export async function tapOp(page, op, arg) {
  const sel = arg === undefined ? `[data-op="${op}"]` : `[data-op="${op}"][data-arg="${arg}"]`;
  const el = page.locator(`${sel}:not(.unavailable)`).first();
  await el.waitFor({ state: 'visible', timeout: 15_000 });
  // A full-screen ad can come up at any moment (ads load in real time, later on a slow machine): one on
  // screen takes the tap, so it is closed first and the tap tried again.
  const end = Date.now() + 30_000;
  for (;;) {
    if ((await frameOf(page))?.adOnScreen) {
      await page.locator('[data-ad-close]').tap({ timeout: 2000 }).catch(() => {});
      await page.waitForTimeout(150);
      continue;
    }
    try {
      await el.tap({ timeout: 3000 });
      break;
    } catch (e) {
      if (Date.now() > end) throw e;
    }
  }
  await page.waitForTimeout(120);
}

// A finger held down on an element (CDP touch events: one id per finger, as on a phone).
export class Fingers {
  constructor(cdp) { this.cdp = cdp; this.points = new Map(); }
  async send(type) {
    const touchPoints = [...this.points].map(([id, p]) => ({ id, x: p.x, y: p.y, radiusX: 8, radiusY: 8, force: 1 }));
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  }
  async down(id, x, y) { this.points.set(id, { x, y }); await this.send('touchStart'); }
  async move(id, x, y) { this.points.set(id, { x, y }); await this.send('touchMove'); }
  // touchEnd with one point lifts that finger only.
  async up(id) {
    const p = this.points.get(id);
    if (!p) return;
    this.points.delete(id);
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [{ id, x: p.x, y: p.y }] });
  }
  /** Lifts every finger still down (a test that stopped half-way leaves none behind). */
  async liftAll() {
    for (const id of [...this.points.keys()]) await this.up(id);
  }
}

export async function centre(page, selector) {
  const box = await page.locator(selector).first().boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, w: box.width, h: box.height };
}

// From the main menu to a level of the given number, through the garage and the three choice screens.
export async function menuToLevel(page, n) {
  await tapOp(page, 'play');
  await tapOp(page, 'SelectFirst').catch(() => tapOp(page, 'selectTrain'));
  await page.waitForTimeout(200);
  if (await page.locator('[data-op="selectTrain"]:not(.unavailable)').count()) await tapOp(page, 'selectTrain');
  await closeAds(page);
  await tapOp(page, 'openModespanel');
  await tapOp(page, 'SelectMode');
  await tapOp(page, 'openModeWeatherPanel');
  await closeAds(page);
  await tapOp(page, 'Selectweather');
  await tapOp(page, 'openLevelPanel');
  await closeAds(page);
  await tapOp(page, 'selectLevel', n);
  await tapOp(page, 'loadSelectedLevel');
  await untilClosingAds(page, `level ${n}`, (f) => inLevel(f, n), 40_000);
  await closeAds(page, 1500);
}

// A level that asks for its control scheme first (level 3) gets the on-screen buttons.
export async function buttonsIfAsked(page) {
  if (!(await page.locator('[data-name="SelectControls"]').count())) return;
  await tapOp(page, 'selectBtns');
  await tapOp(page, 'Back');
}

export async function startDriving(page) {
  await tapOp(page, 'StartEngine');
  await closeAds(page, 300);
  await tapOp(page, 'StartBus');
  await until(page, 'the bus free to drive', (f) => f.car && !f.adOnScreen);
}

export async function seed(context, base, store, lines) {
  const page = await context.newPage();
  const script = `data:text/plain,${encodeURIComponent(lines.join('\n'))}`;
  await page.goto(`${base}index.html?script=${encodeURIComponent(script)}&store=${store}`);
  await page.waitForFunction(() => window.busgameExit !== undefined);
  assert.equal(await page.evaluate(() => window.busgameExit), 0);
  await page.close();
}

