// The page's world as the game sees it: the page hidden and shown is the app going to the background and
// back, the browser going offline is the network gone, and a save that cannot be read is moved aside,
// the player told, and a new game started.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, phone, startSite, watchErrors } from './browser.mjs';
import { until } from './player_steps.mjs';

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

  test('an unreadable save is moved aside and the player told', async () => {
    const page = await context.newPage();
    const store = `broken${process.pid}`;
    // Test mode with the store creates the save folder; then the save is overwritten with junk.
    await page.goto(`${site.base}index.html?script=${encodeURIComponent('data:text/plain,set coin_collect 5')}&store=${store}`);
    await page.waitForFunction(() => window.busgameExit !== undefined);
    await page.evaluate(async (name) => {
      const M = window.busgameModule;
      M.FS.writeFile(`/save/${name}.db`, 'this is not a database, just junk that a broken disk left behind');
      await new Promise((ok) => M.FS.syncfs(false, ok));
    }, store);
    await page.goto(`${site.base}index.html?store=${store}`);
    await page.locator('#notice', { hasText: 'could not be read' }).waitFor();
    const f = await until(page, 'the menu', (fr) => fr.scene === 'MainMenu');
    assert.equal(f.coins, 0, 'a new game');
    const files = await page.evaluate(() => window.busgameModule.FS.readdir('/save'));
    assert.ok(files.some((n) => n.startsWith(`${store}.db.corrupt-`)), `moved aside: ${files.join(', ')}`);
    await page.close();
  });
});
