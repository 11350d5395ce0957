// What the browser tests share: the built page served from build/web/site, headless Debian Chromium
// emulating a phone held sideways, and the native runner to compare traces with.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, devices } from 'playwright-core';
import { serve } from '../serve.mjs';
import { Fingers } from './player_steps.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const repo = resolve(here, '../..');
export const site = process.env.BUSGAME_SITE || join(repo, 'build/web/site');
export const nativeRunner = process.env.BUSGAME_NATIVE || join(repo, 'build/dev/busgame');
export const artifacts = join(repo, 'build/web/artifacts');

/** The Chromium on PATH (Debian's package), never a downloaded one. */
export function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* try the next name */ }
  }
  throw new Error('chromium is not on PATH: scripts/bootstrap.sh web installs it');
}

/** Serves the site on `port` (0: a free one); returns { server, base }. */
export async function startSite(port = 0) {
  if (!existsSync(join(site, 'busgame.wasm'))) throw new Error(`${site} holds no build: run scripts/bootstrap.sh web`);
  const server = await serve(site, { host: '127.0.0.1', port });
  return { server, base: `http://127.0.0.1:${server.address().port}/` };
}

/** Headless Chromium with WebGL on SwiftShader. */
export async function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-sandbox'],
  });
}

/** A phone context (Pixel 7, touch), in landscape unless told otherwise. Its pages start as if a first
 * start had measured the device and picked Medium, so no test's quality changes under it halfway through
 * (`measured: false`: a browser that never ran the page, for the test of that measurement). */
export async function phone(browser, { landscape = true, measured = true } = {}) {
  const d = devices['Pixel 7'];
  const viewport = landscape ? { width: d.viewport.height, height: d.viewport.width } : d.viewport;
  const context = await browser.newContext({ ...d, viewport, screen: landscape ? { width: d.screen.height, height: d.screen.width } : d.screen });
  if (measured) {
    await context.addInitScript(() => {
      try {
        if (!localStorage.getItem('busgame.quality.measured')) localStorage.setItem('busgame.quality.measured', 'medium');
      } catch { /* a page without storage (about:blank, data:) */ }
    });
  }
  return context;
}

/** Where screenshots go (kept by CI). */
export function artifactPath(name) {
  mkdirSync(artifacts, { recursive: true });
  return join(artifacts, name);
}

/** Collects page errors and console errors so a test can assert there were none. */
export function watchErrors(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(`pageerror: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  return errors;
}

/**
 * A suite's start: the site served, a browser, a phone held sideways and one page on it, its errors
 * watched and fingers on its screen. What was opened is closed again if a step fails.
 */
export async function openPhone() {
  const opened = {};
  try {
    opened.site = await startSite();
    opened.browser = await launch();
    opened.context = await phone(opened.browser);
    opened.page = await opened.context.newPage();
    opened.errors = watchErrors(opened.page);
    opened.fingers = new Fingers(await opened.context.newCDPSession(opened.page));
    return opened;
  } catch (e) {
    await closePhone(opened);
    throw e;
  }
}

/** A suite's end: the page's errors printed, the browser closed, the site stopped. */
export async function closePhone({ site, browser, errors } = {}) {
  if (errors?.length) console.log(`page errors:\n${errors.join('\n')}`);
  await browser?.close();
  site?.server.close();
}
