// The page's test mode plays a script exactly as the native runner does: the same trace, byte for byte,
// and the same exit code, in memory and on a named store kept in IndexedDB across page loads.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, nativeRunner, phone, repo, startSite, watchErrors } from './browser.mjs';

const scripts = join(repo, 'web/tests/scripts');

function native(script, store) {
  const args = ['script', join(scripts, script)];
  if (store) args.push('--store', store);
  try {
    return { out: execFileSync(nativeRunner, args, { encoding: 'utf8', maxBuffer: 64 << 20 }), code: 0 };
  } catch (e) {
    return { out: e.stdout, code: e.status };
  }
}

async function inPage(context, base, script, store) {
  const page = await context.newPage();
  const errors = watchErrors(page);
  const storeParam = store ? `&store=${store}` : '';
  await page.goto(`${base}index.html?script=scripts/${script}${storeParam}`);
  await page.waitForFunction(() => window.busgameExit !== undefined, null, { timeout: 120_000 });
  const result = await page.evaluate(() => ({ lines: window.busgameTrace, code: window.busgameExit }));
  await page.close();
  return { out: result.lines.map((l) => `${l}\n`).join(''), code: result.code, errors };
}

describe('test mode', () => {
  let site, browser, context;
  before(async () => {
    site = await startSite();
    // The scripts are served beside the page, as a test's own files would be.
    execFileSync('cp', ['-r', scripts, join(repo, 'build/web/site/')]);
    browser = await launch();
    context = await phone(browser);
  });
  after(async () => {
    await browser?.close();
    site?.server.close();
  });

  for (const script of ['menu_reward.txt', 'level_one.txt', 'rejected.txt']) {
    test(`${script}: the page's trace is the native runner's`, async () => {
      const expected = native(script);
      const got = await inPage(context, site.base, script);
      assert.deepEqual(got.errors, []);
      assert.equal(got.code, expected.code);
      assert.ok(expected.out.length > 0);
      assert.equal(got.out, expected.out);
    });
  }

  test('a named store is kept between page loads, as a save file is between runs', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'busgame-web-'));
    try {
      const file = join(dir, 'settings.db');
      const firstNative = native('menu_reward.txt', file);
      const secondNative = native('menu_reward.txt', file);
      const first = await inPage(context, site.base, 'menu_reward.txt', 'kept');
      const second = await inPage(context, site.base, 'menu_reward.txt', 'kept');
      assert.equal(first.out, firstNative.out);
      assert.equal(second.out, secondNative.out);
      assert.notEqual(first.out, second.out, 'the second run starts from the first one\'s save');
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
