// The page as an installed app: its manifest and icons, the compressed copies the server sends, a new
// version offered out of a level only and taken on a tap, and a reload with no network at all that boots to the menu with the
// saved coins. The site is served from a copy, so the test can publish a "new version" of it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { serve } from '../serve.mjs';
import { launch, phone, repo, site, watchErrors } from './browser.mjs';
import { closeAds, menuToLevel, seed, tapOp, until, untilClosingAds } from './player_steps.mjs';

describe('the page as an app', () => {
  let dir, server, base, browser, context;
  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'busgame-site-'));
    cpSync(site, dir, { recursive: true, preserveTimestamps: true });
    server = await serve(dir, { host: '127.0.0.1', port: 0 });
    base = `http://127.0.0.1:${server.address().port}/`;
    browser = await launch();
    context = await phone(browser);
  });
  after(async () => {
    await browser?.close();
    server?.closeAllConnections();
    server?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  test('the manifest parses, and its icons exist at their sizes', async () => {
    const html = await (await fetch(`${base}index.html`)).text();
    const href = html.match(/<link rel="manifest" href="([^"]+)">/)?.[1];
    assert.ok(href, 'the page links its manifest');
    const response = await fetch(new URL(href, base));
    assert.equal(response.headers.get('content-type'), 'application/manifest+json');
    const manifest = JSON.parse(await response.text());
    assert.equal(manifest.display, 'fullscreen');
    assert.equal(manifest.orientation, 'landscape');
    assert.ok(manifest.name && manifest.short_name && manifest.start_url);
    assert.ok(manifest.icons.some((i) => i.sizes === '512x512') && manifest.icons.some((i) => i.sizes === '192x192'));
    for (const icon of manifest.icons) {
      const png = Buffer.from(await (await fetch(new URL(icon.src, new URL(href, base)))).arrayBuffer());
      assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG', `${icon.src} is a PNG`);
      assert.equal(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes, `${icon.src} is ${icon.sizes}`);
    }
  });

  test('the page asks for its files from its head, and finishing the site again leaves one list', () => {
    const copy = mkdtempSync(join(tmpdir(), 'busgame-finish-'));
    try {
      cpSync(site, copy, { recursive: true, preserveTimestamps: true });
      execFileSync(process.execPath, [join(repo, 'web/tools/finish_site.mjs'), copy], { stdio: 'ignore' });
      const html = readFileSync(join(copy, 'index.html'), 'utf8');
      assert.equal(html, readFileSync(join(site, 'index.html'), 'utf8'), 'the list is the same the second time');
      assert.equal(html.split('<!-- preloads, written by the build -->').length, 2, 'one list');
      const hrefs = [...html.matchAll(/<link rel="(?:preload|modulepreload)" href="([^"]+)"/g)].map((m) => m[1]);
      for (const file of ['busgame.wasm', 'busgame.js', 'js/main.js']) assert.ok(hrefs.includes(file), `${file} is preloaded`);
      for (const href of hrefs) assert.ok(existsSync(join(copy, href)), `${href} is in the site`);
    } finally {
      rmSync(copy, { recursive: true, force: true });
    }
  });

  test('the server sends the compressed copy the browser accepts, and the file itself otherwise', async () => {
    const wasm = readFileSync(join(dir, 'busgame.wasm'));
    const cases = [
      ['gzip, deflate, br', 'br'], ['gzip', 'gzip'], ['br;q=0, gzip', 'gzip'], ['identity', null], ['', null],
    ];
    for (const [accept, encoding] of cases) {
      // node's fetch decodes by itself; the raw bytes are read through a plain request.
      const { headers, body } = await new Promise((ok, fail) => {
        import('node:http').then(({ get }) => get(`${base}busgame.wasm`, { headers: { 'accept-encoding': accept } }, (res) => {
          const parts = [];
          res.on('data', (c) => parts.push(c));
          res.on('end', () => ok({ headers: res.headers, body: Buffer.concat(parts) }));
        }).on('error', fail));
      });
      assert.equal(headers['content-encoding'], encoding ?? undefined, `Accept-Encoding "${accept}"`);
      const plain = encoding === 'br' ? brotliDecompressSync(body) : encoding === 'gzip' ? gunzipSync(body) : body;
      assert.ok(plain.equals(wasm), `the same wasm for "${accept}"`);
      if (encoding) assert.ok(body.length < wasm.length * 0.5, `${encoding}: ${body.length} B of ${wasm.length}`);
    }
  });

  test('a new version is offered out of a level and taken on a tap; then offline, a reload boots to the menu with the coins', async () => {
    const store = `offline${process.pid}`;
    await seed(context, base, store, ['set Reward 1', 'set coin_collect 777']);
    const page = await context.newPage();
    const errors = watchErrors(page);
    await page.goto(`${base}index.html?store=${store}`);
    await until(page, 'the menu', (f) => f.scene === 'MainMenu', 60_000);
    await page.waitForFunction(() => window.busgameOffline().worker === 'activated', null, { timeout: 60_000 });
    // From the second visit on, the page runs under the worker.
    await page.reload();
    await until(page, 'the menu again', (f) => f.scene === 'MainMenu', 60_000);
    assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller));

    // Test mode is never served a kept copy: it loads what the server has now.
    const probe = await context.newPage();
    const asked = [];
    const count = (req) => asked.push(req.url);
    server.on('request', count);
    await probe.goto(`${base}index.html?script=${encodeURIComponent('data:text/plain,frames 1')}`);
    await probe.waitForFunction(() => window.busgameExit !== undefined);
    server.off('request', count);
    for (const file of ['/js/main.js', '/busgame.js', '/busgame.wasm'])
      assert.ok(asked.includes(file), `test mode asks the server for ${file} (asked: ${asked.join(' ')})`);
    await probe.close();

    // A new version published: the offer comes up in the menu, and a tap reloads into it.
    appendFileSync(join(dir, 'sw.js'), '\n// a new version\n');
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    const offer = page.locator('[data-version-offer]', { hasText: 'New version: reload' });
    await offer.waitFor({ timeout: 30_000 });
    // Never in a level: there it waits, and comes back in the menu.
    await closeAds(page, 1500);
    await menuToLevel(page, 1);
    await page.waitForTimeout(300);
    assert.equal(await offer.isVisible(), false, 'no offer in a level');
    await tapOp(page, 'OnPauseClick');
    await tapOp(page, 'OnHomeClick');
    await untilClosingAds(page, 'the menu', (f) => f.scene === 'MainMenu', 40_000);
    await offer.waitFor();
    await closeAds(page, 1500);
    await Promise.all([page.waitForEvent('load', { timeout: 30_000 }), offer.click()]);
    await until(page, 'the menu after the update', (f) => f.scene === 'MainMenu', 60_000);
    assert.equal((await page.evaluate(() => window.busgameOffline())).waiting, false);

    // No network at all: the browser offline and the server gone.
    await context.setOffline(true);
    server.closeAllConnections();
    await new Promise((ok) => server.close(ok));
    const document = page.waitForEvent('response', (r) => new URL(r.url()).pathname === '/index.html');
    await page.reload();
    assert.ok((await document).fromServiceWorker(), 'the page comes from the offline copy');
    const f = await until(page, 'the menu, offline', (fr) => fr.scene === 'MainMenu' && fr.coins === 777, 60_000);
    assert.equal(f.coins, 777);
    assert.equal((await page.evaluate(() => window.busgameState())).network, false);
    assert.deepEqual(errors.filter((e) => !/net::ERR|Failed to fetch|Failed to load resource/.test(e)), []);
    await context.setOffline(false);
    await page.close();
  });
});
