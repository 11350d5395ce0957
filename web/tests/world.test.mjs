// The page's world as the game sees it: the page hidden and shown is the app going to the background and
// back, the browser going offline is the network gone, and a save that cannot be read is moved aside,
// the player told, and a new game started.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, phone, startSite, watchErrors } from './browser.mjs';
import { until } from './player_steps.mjs';
import { keptFiles, putSave } from './save_steps.mjs';

const setVisibility = (page, state) => page.evaluate((s) => {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => s });
  document.dispatchEvent(new Event('visibilitychange'));
}, state);

describe('the world around the game', () => {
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

  test('visibility is the app state, the browser\'s connection is the network', async () => {
    const page = await context.newPage();
    const errors = watchErrors(page);
    await page.goto(`${site.base}index.html?store=world${process.pid}`);
    await until(page, 'the menu', (f) => f.scene === 'MainMenu');
    await setVisibility(page, 'hidden');
    await page.waitForFunction(() => window.busgameLog().includes('App State is Background'));
    await setVisibility(page, 'visible');
    await page.waitForFunction(() => window.busgameLog().includes('App State is Foreground'));

    assert.equal((await page.evaluate(() => window.busgameState())).network, true);
    await context.setOffline(true);
    await page.waitForFunction(() => window.busgameState().network === false);
    await context.setOffline(false);
    await page.waitForFunction(() => window.busgameState().network === true);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('an unreadable save is moved aside, kept, and the player told', async () => {
    const page = await context.newPage();
    const store = `broken${process.pid}`;
    await page.goto(`${site.base}index.html?script=${encodeURIComponent('data:text/plain,set coin_collect 5')}&store=${store}`);
    await page.waitForFunction(() => window.busgameExit !== undefined);
    await putSave(page, store, { [`${store}.db`]: 'this is not a database, just junk that a broken disk left behind' });
    await page.goto(`${site.base}index.html?store=${store}`);
    await page.locator('[data-save-notice="opened"]', { hasText: 'could not be read. It was kept aside and a new game was started' }).waitFor();
    const f = await until(page, 'the menu', (fr) => fr.scene === 'MainMenu');
    assert.equal(f.coins, 0, 'a new game');
    await page.waitForFunction(() => window.busgameSave.status().commits > 0);
    const kept = await keptFiles(page);
    assert.ok(kept.some((n) => n.startsWith(`${store}.db.corrupt-`)), `kept aside: ${kept.join(', ')}`);
    await page.close();
  });
});
