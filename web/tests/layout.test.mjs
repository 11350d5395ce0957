// Every screen on four phone sizes: three held sideways and one upright. On each screen, at each size,
// every visible button lies inside the viewport and takes a tap at its centre itself (not a banner, the
// view or another button), no two buttons overlap, and no button or banner hides the HUD's badges. A
// screenshot of each screen at each size goes to build/web/artifacts/layout.
//
// The walk is played once; at each screen the page is resized through the four sizes, as a phone turned
// round would be (the layout is the style sheet's, which follows the viewport alone).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { artifactPath, closePhone, openPhone } from './browser.mjs';
import { centre, closeAds, frameOf, inLevel, seed, tapOp, until, untilClosingAds } from './player_steps.mjs';

const SIZES = [
  { name: '640x360', width: 640, height: 360 },
  { name: '839x412', width: 839, height: 412 },
  { name: '915x412', width: 915, height: 412 },
  { name: '412x839', width: 412, height: 839 },
];

// Runs in the page: what a player would find broken on the screen as it is now.
function blockedControls() {
  const out = [];
  const W = window.innerWidth;
  const H = window.innerHeight;
  const nameOf = (el) => {
    if (!el) return 'nothing';
    if (el.id === 'view') return 'the 3D view';
    if (el.dataset?.adBanner) return `the ${el.dataset.adBanner} banner`;
    const owner = el.closest('[data-path], [data-ad-close], [data-tilt-calibrate], [data-quality]') || el;
    return owner.dataset?.path || owner.dataset?.quality || owner.className || owner.tagName;
  };
  const shown = (el) => {
    if (el.closest('[hidden]')) return false;
    const cs = getComputedStyle(el);
    if (cs.visibility === 'hidden' || cs.display === 'none' || Number(cs.opacity) === 0) return false;
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0;
  };
  const controls = [...document.querySelectorAll(
    '#ui [data-op], #ui [data-name="GasBtn"], #ui [data-name="LeftBtn"], #ui [data-name="RightBtn"], ' +
    '#ui [data-name="SterrWheel"], #ui button, #controls button, #ads button')]
    .filter(shown)
    .filter((el) => !el.closest('.covered'));
  // A control in a list the player can scroll is reached by scrolling it into sight (a box whose
  // overflow is hidden does not count: a finger cannot scroll it).
  const scroller = (el) => {
    for (let n = el.parentElement; n && n !== document.body; n = n.parentElement) {
      const cs = getComputedStyle(n);
      if (/auto|scroll/.test(cs.overflowY) && n.scrollHeight > n.clientHeight + 1) return n;
    }
    return null;
  };
  const reveal = (el) => {
    const s = scroller(el);
    if (!s) return;
    const box = s.getBoundingClientRect();
    const cs = getComputedStyle(s);
    const top = box.top + (parseFloat(cs.scrollPaddingTop) || 0);
    const bottom = box.bottom - (parseFloat(cs.scrollPaddingBottom) || 0);
    const r = el.getBoundingClientRect();
    if (r.top < top) s.scrollTop -= top - r.top;
    else if (r.bottom > bottom) s.scrollTop += r.bottom - bottom;
  };
  const rects = [];
  for (const el of controls) {
    reveal(el);
    const r = el.getBoundingClientRect();
    const name = nameOf(el);
    if (r.left < -0.5 || r.top < -0.5 || r.right > W + 0.5 || r.bottom > H + 0.5) {
      out.push(`${name} is off the screen (${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}x${Math.round(r.height)})`);
      continue;
    }
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    if (!hit || !(hit === el || el.contains(hit))) out.push(`${name}: a tap at its centre lands on ${nameOf(hit)}`);
    rects.push({ name, r, el });
  }
  // Buttons in one scrolling list are compared where they are now, so only the ones in view.
  const inView = rects.filter(({ el }) => {
    const r = el.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return hit && (hit === el || el.contains(hit));
  }).map(({ name, el }) => ({ name, r: el.getBoundingClientRect(), el }));
  const overlap = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 2 &&
    Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 2;
  // A list slides under the title and buttons that stay in sight while it scrolls (sticky ones): a row
  // cut by them is scrolling, not an overlap.
  const sticky = (el) => getComputedStyle(el).position === 'sticky';
  for (let i = 0; i < inView.length; i++) {
    for (let j = i + 1; j < inView.length; j++) {
      const a = inView[i], b = inView[j];
      if (a.el.contains(b.el) || b.el.contains(a.el)) continue;
      if (sticky(a.el) !== sticky(b.el) && scroller(a.el) && scroller(a.el) === scroller(b.el)) continue;
      if (overlap(a.r, b.r)) out.push(`${a.name} and ${b.name} overlap`);
    }
  }
  // What the player reads while driving and in the menu stays in sight.
  const badges = [...document.querySelectorAll('#ui [data-name="HitsCout"], #ui [data-name="Lvl_num"], #ui [data-name="coin_collect"]')]
    .filter(shown).map((el) => ({ name: el.dataset.name, r: el.getBoundingClientRect() }));
  const banners = [...document.querySelectorAll('#ads .ad-banner')].filter(shown)
    .map((el) => ({ name: `the ${el.dataset.adBanner} banner at ${el.classList[1]}`, r: el.getBoundingClientRect() }));
  for (const b of badges) {
    for (const c of [...inView, ...banners]) if (overlap(b.r, c.r)) out.push(`${c.name} covers the ${b.name} badge`);
  }
  for (let i = 0; i < banners.length; i++)
    for (let j = i + 1; j < banners.length; j++)
      if (overlap(banners[i].r, banners[j].r)) out.push(`${banners[i].name} and ${banners[j].name} overlap`);
  return out;
}

describe('every screen fits a phone', () => {
  let site, browser, context, page, errors, fingers;
  const problems = [];
  const store = `layout${process.pid}`;
  before(async () => {
    ({ site, browser, context, page, errors, fingers } = await openPhone());
  });
  after(() => closePhone({ site, browser, errors }));

  const landscape = SIZES[1];
  // Checks the screen at every size, keeps the screenshots, and comes back to the landscape phone.
  async function look(screen) {
    await untilNoAd();
    for (const size of SIZES) {
      await page.setViewportSize({ width: size.width, height: size.height });
      await page.waitForTimeout(150);
      await page.screenshot({ path: artifactPath(`layout/${screen}-${size.name}.png`) });
      for (const p of await page.evaluate(blockedControls)) problems.push(`${screen} at ${size.name}: ${p}`);
    }
    await page.setViewportSize({ width: landscape.width, height: landscape.height });
    await page.waitForTimeout(100);
  }
  async function untilNoAd() {
    await untilClosingAds(page, 'no full-screen ad', (f) => !f.adOnScreen, 15_000);
  }
  async function holdGasUntil(what, predicate, timeout) {
    const gas = await centre(page, '[data-name="GasBtn"]');
    await fingers.down(1, gas.x, gas.y);
    try {
      return await until(page, what, predicate, timeout);
    } finally {
      await fingers.up(1);
    }
  }
  async function throughMenus(level) {
    await tapOp(page, 'play');
    await tapOp(page, 'SelectFirst');
    await tapOp(page, 'selectTrain');
    await closeAds(page, 400);
    await tapOp(page, 'openModespanel');
    await tapOp(page, 'SelectMode');
    await tapOp(page, 'openModeWeatherPanel');
    await closeAds(page, 600);
    await tapOp(page, 'Selectweather');
    await tapOp(page, 'openLevelPanel');
    await closeAds(page, 400);
    await tapOp(page, 'selectLevel', level);
  }
  const menuShown = (f, name) => f.ui.some(function has(n) { return n.n === name || (n.c || []).some(has); });

  test('menu, dialogs, garage, choice screens, loading, the level in each scheme, and the level menus', async () => {
    // Levels 1 to 41 open, the rest locked; level 40 fails when driven straight on, level 1 completes.
    await seed(context, site.base, store, ['set LevelPlayed 40']);
    await page.goto(`${site.base}index.html?store=${store}`);
    await until(page, 'the menu', (f) => f.scene === 'MainMenu');
    await closeAds(page, 1500);
    await page.locator('[data-op="GetCoins"]').waitFor();
    await look('reward');
    // Claimed, so the reward panel stays closed when the walk comes back to the menu.
    await tapOp(page, 'GetCoins');
    await page.locator('[data-path="coin_collect"]', { hasText: '150' }).waitFor();
    await look('menu');
    await tapOp(page, 'openSetting');
    await look('settings');
    await tapOp(page, 'closeSetting');
    await tapOp(page, 'quit');
    await look('quit');
    await tapOp(page, 'closeQuit');
    await tapOp(page, 'play');
    await look('garage');
    await tapOp(page, 'SelectFirst');
    await tapOp(page, 'selectTrain');
    await closeAds(page, 400);
    await look('graphics');
    await tapOp(page, 'openModespanel');
    await tapOp(page, 'SelectMode');
    await look('mode');
    await tapOp(page, 'openModeWeatherPanel');
    await closeAds(page, 600);
    await tapOp(page, 'Selectweather');
    await look('weather');
    await tapOp(page, 'openLevelPanel');
    await closeAds(page, 400);
    await tapOp(page, 'selectLevel', 40);
    await look('level');
    await tapOp(page, 'loadSelectedLevel');
    await closeAds(page, 600);
    await look('loading');

    await untilClosingAds(page, 'level 40', (f) => inLevel(f, 40), 40_000);
    await closeAds(page, 1200);
    await look('level-start');
    await tapOp(page, 'StartEngine');
    await closeAds(page, 300);
    await tapOp(page, 'StartBus');
    await until(page, 'the bus free to drive', (f) => f.car && !f.adOnScreen);
    await look('hud-buttons');
    await tapOp(page, 'openControlSettings');
    await look('controls');
    await tapOp(page, 'selectTilt');
    await tapOp(page, 'Back');
    await look('hud-tilt');
    await tapOp(page, 'openControlSettings');
    await tapOp(page, 'selectSteering');
    await tapOp(page, 'Back');
    await look('hud-wheel');
    await tapOp(page, 'openControlSettings');
    await tapOp(page, 'selectBtns');
    await tapOp(page, 'Back');
    await tapOp(page, 'openDashboard');
    await until(page, 'the cabin view', (f) => f.camera.mode === 'dashboard');
    await look('dashboard');
    await tapOp(page, 'closeDashboard');
    await tapOp(page, 'OnPauseClick');
    await closeAds(page, 600);
    await look('pause');
    // The pause menu covers the HUD: its buttons show as not pressable and take no tap.
    assert.ok(await page.locator('[data-op="OnPauseClick"]').evaluate((e) => e.classList.contains('covered')), 'the pause button is covered');
    await tapOp(page, 'OnResumeClick');
    await closeAds(page, 600);

    // Straight on into the obstacles until the third hit fails the level.
    await holdGasUntil('the fail menu', (f) => menuShown(f, 'levelFailMenu'), 60_000);
    await closeAds(page, 1200);
    await look('fail');

    await tapOp(page, 'OnHomeClick');
    await untilClosingAds(page, 'the menu', (f) => f.scene === 'MainMenu', 30_000);
    await closeAds(page, 1200);
    // Level 4, driven straight on, plays a cut-scene on the way and completes.
    await throughMenus(4);
    await tapOp(page, 'loadSelectedLevel');
    await untilClosingAds(page, 'level 4', (f) => inLevel(f, 4), 40_000);
    await closeAds(page, 1200);
    await tapOp(page, 'StartEngine');
    await closeAds(page, 300);
    await tapOp(page, 'StartBus');
    await until(page, 'the bus free to drive', (f) => f.car && !f.adOnScreen);
    let cutSeen = false;
    const gas = await centre(page, '[data-name="GasBtn"]');
    await fingers.down(1, gas.x, gas.y);
    for (const end = Date.now() + 90_000; ;) {
      const f = await frameOf(page);
      if (menuShown(f, 'levelCompleteMenu')) break;
      if (Date.now() > end) throw new Error('the complete menu did not come');
      if (f.cutScene && !cutSeen) {
        cutSeen = true;
        assert.ok(await page.locator('#ui.cut-scene').count(), 'the cut-scene is letterboxed');
        await page.locator('.cut-caption:not([hidden])').waitFor({ timeout: 1000 });
        await fingers.up(1);
        await look('cut-scene');
        await fingers.down(1, gas.x, gas.y);
      }
      await page.waitForTimeout(100);
    }
    await fingers.up(1);
    assert.ok(cutSeen, 'level 4 showed its cut-scene');
    await closeAds(page, 1500);
    await look('complete');

    assert.deepEqual(problems, []);
    assert.deepEqual(errors, []);
  });
});
