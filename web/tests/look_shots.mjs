// Screens of the look for a person to judge: day, night and rain on levels 1 to 3, every bus in the
// garage, a hit, the finish and a fail, each a PNG in build/web/artifacts (shared by the look test).
import { artifactPath } from './browser.mjs';
import { Fingers, centre, closeAds, menuToLevel, seed, startDriving, tapOp, until, untilClosingAds } from './player_steps.mjs';

const outcome = (f) => f.outcome?.kind;

/** Drives level `n` (with weather `weather`, the menu's choice) for `ms` on the gas, keeping a screenshot. */
export async function driveAndShoot(page, context, n, name, { ms = 2500, steer = 0 } = {}) {
  await menuToLevel(page, n);
  if (await page.locator('[data-name="SelectControls"]').count()) {
    await tapOp(page, 'selectBtns');
    await tapOp(page, 'Back');
  }
  await startDriving(page);
  const fingers = new Fingers(await context.newCDPSession(page));
  const gas = await centre(page, '[data-name="GasBtn"]');
  await fingers.down(1, gas.x, gas.y);
  await page.waitForTimeout(ms);
  await page.screenshot({ path: artifactPath(name) });
  return { fingers, gas };
}

export { outcome, seed, until, untilClosingAds, closeAds, tapOp };
