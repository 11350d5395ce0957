// Where the 3D view draws: in a worker of its own where the browser can hand it the canvas, beside the
// page with ?view=page, and beside the page again, with every object, when the worker cannot draw.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { artifactPath, launch, phone, startSite, watchErrors } from './browser.mjs';
import { closeAds, until } from './player_steps.mjs';

// The view's module as a worker that has no WebGL (some browsers give workers a canvas but not WebGL):
// its start fails. The same file imported beside the page is left as it is.
const NO_WEBGL_IN_WORKERS = `if (typeof WorkerGlobalScope !== 'undefined') {
  const real = OffscreenCanvas.prototype.getContext;
  OffscreenCanvas.prototype.getContext = function (kind, ...rest) { return /webgl/.test(kind) ? null : real.call(this, kind, ...rest); };
}
`;

// The view's module as a worker that stops answering after its first frames (as one that died would).
const FALLS_SILENT = `if (typeof WorkerGlobalScope !== 'undefined') {
  const real = self.postMessage.bind(self);
  let drawn = 0;
  self.postMessage = (m) => { if (m.type !== 'drawn' || ++drawn <= 30) real(m); };
}
`;

describe('the 3D view', () => {
  let site, browser;
  before(async () => {
    site = await startSite();
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    site?.server.close();
  });

  // The main menu's view once it drew the garage.
  const menuView = async (page, url) => {
    await page.goto(url);
    await until(page, 'the menu', (f) => f.scene === 'MainMenu', 60_000);
    await page.waitForFunction(() => { const v = window.busgameView(); return v.drawn && v.objects > 0; }, null, { timeout: 20_000 });
    await closeAds(page, 1500);
    return page.evaluate(() => window.busgameView());
  };

  test('draws in a worker where the browser can hand it the canvas, the same world as beside the page', async () => {
    const context = await phone(browser);
    const page = await context.newPage();
    const errors = watchErrors(page);
    const url = `${site.base}index.html?store=view${process.pid}`;
    const inWorker = await menuView(page, url);
    assert.equal(inWorker.where, 'worker');
    await page.screenshot({ path: artifactPath('view-worker-menu.png') });
    const beside = await menuView(page, `${url}&view=page`);
    assert.equal(beside.where, 'page');
    await page.screenshot({ path: artifactPath('view-page-menu.png') });
    assert.equal(beside.objects, inWorker.objects, 'the same objects drawn');
    assert.ok(inWorker.drawCalls > 0 && beside.drawCalls > 0, `draw calls: ${inWorker.drawCalls}, ${beside.drawCalls}`);
    assert.deepEqual(errors, []);
    await context.close();
  });

  const failures = [
    ['a worker that cannot draw', NO_WEBGL_IN_WORKERS, 'Error creating WebGL context'],
    ['a worker that stops answering', FALLS_SILENT, null],
  ];
  for (const [what, patch, expectedError] of failures) {
    test(`${what} hands the view back to the page, with every object`, async () => {
      const context = await phone(browser);
      // The worker's module comes only once the menu is up, so the game has sent the menu's scene to a view
      // that then fails: the view beside the page must be given every object again.
      let release;
      const released = new Promise((resolve) => { release = resolve; });
      await context.route('**/js/view_worker.js', async (route) => {
        const response = await route.fetch();
        const body = await response.text();
        await released;
        await route.fulfill({ response, body: patch + body });
      });
      const page = await context.newPage();
      const errors = watchErrors(page);
      const warnings = [];
      page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
      const url = `${site.base}index.html?store=fallback${process.pid}`;
      await page.goto(url);
      await until(page, 'the menu', (f) => f.scene === 'MainMenu', 60_000);
      await page.waitForTimeout(500);
      release();
      await page.waitForFunction(() => { const v = window.busgameView(); return v.where === 'page' && v.drawn && v.objects > 0; },
        null, { timeout: 30_000 });
      await closeAds(page, 1500);
      const fellBack = await page.evaluate(() => window.busgameView());
      assert.ok(warnings.some((w) => w.startsWith('The 3D view draws on the page\'s thread')), warnings.join('\n'));
      await page.screenshot({ path: artifactPath(`view-fallback-${expectedError ? 'no-webgl' : 'silent'}.png`) });
      await context.unroute('**/js/view_worker.js');
      const plain = await menuView(page, `${url}&view=page`);
      assert.equal(fellBack.objects, plain.objects, 'every object of the menu drawn');
      // three.js says so in the worker when it gets no WebGL; nothing else may fail.
      assert.deepEqual(errors.filter((e) => !expectedError || !e.includes(expectedError)), []);
      await context.close();
    });
  }
});
