// Render quality: what Low, Medium and High change (pixel ratio, shadows, draw distance, effects), the
// player's choice kept in the browser, and a first start that picks one from a short measurement.
const KEY = 'busgame.quality';

export const PRESETS = {
  low: { ratio: 1.0, shadow: 0, far: 200, splashes: false, spots: false, rain: 500, limbShadows: false },
  medium: { ratio: 1.25, shadow: 1024, far: 300, splashes: true, spots: true, rain: 900, limbShadows: false },
  high: { ratio: 1.5, shadow: 2048, far: 420, splashes: true, spots: true, rain: 1400, limbShadows: true },
};

const listeners = new Set();

// A fixed piece of arithmetic timed for a few milliseconds: how much this device does per millisecond.
function measure() {
  const start = performance.now();
  let x = 0, n = 0;
  while (performance.now() - start < 12) {
    for (let i = 0; i < 2000; i++) x += Math.sqrt(i * 1.37 + x) % 3;
    n++;
  }
  return n / (performance.now() - start);
}

/** The level in use: the URL's ?quality=, the saved choice, or a measured one saved for next time. */
export function getQuality() {
  const asked = new URLSearchParams(location.search).get('quality');
  if (asked && PRESETS[asked.toLowerCase()]) return asked.toLowerCase();
  let saved = null;
  try { saved = localStorage.getItem(KEY); } catch { /* storage off: measure each time */ }
  if (saved && PRESETS[saved]) return saved;
  const rate = measure();
  const picked = rate > 18 ? 'high' : rate > 7 ? 'medium' : 'low';
  setQuality(picked);
  return picked;
}

/** Keeps a choice and tells who listens. */
export function setQuality(level) {
  if (!PRESETS[level]) return;
  try { localStorage.setItem(KEY, level); } catch { /* kept for this page only */ }
  for (const f of listeners) f(level);
}

/** Calls `f(level)` whenever the choice changes. */
export function onQualityChange(f) {
  listeners.add(f);
  return () => listeners.delete(f);
}
