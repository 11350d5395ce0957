// The render quality the player chose on the graphics screen (Low, Medium, High), remembered by the
// browser. The view reads it: how many pixels it draws, whether the sun casts shadows, how far it sees.
// `?quality=low|medium|high` in the address overrides the choice for that page (the benchmark uses it).

/** The qualities in the order the graphics screen offers them. */
export const QUALITIES = Object.freeze({
  low: Object.freeze({ name: 'low', label: 'Low', pixelRatio: 0.75, shadows: false, drawDistance: 160, says: 'fast, softer picture, near view' }),
  medium: Object.freeze({ name: 'medium', label: 'Medium', pixelRatio: 1, shadows: false, drawDistance: 300, says: 'balanced' }),
  high: Object.freeze({ name: 'high', label: 'High', pixelRatio: 1.5, shadows: true, drawDistance: 600, says: 'sharp, shadows, far view' }),
});
const DEFAULT = 'medium';
const KEY = 'busgame.quality';
const listeners = new Set();

function stored() {
  try {
    return localStorage.getItem(KEY);
  } catch {
    return null;  // storage blocked (a private window): the default, every time
  }
}

function fromAddress() {
  try {
    return new URLSearchParams(location.search).get('quality');
  } catch {
    return null;
  }
}

let current = QUALITIES[fromAddress()] || QUALITIES[stored()] || QUALITIES[DEFAULT];

/** The quality in use: { name, label, pixelRatio (upper bound), shadows, drawDistance (metres), says }. */
export function get() {
  return current;
}

/** Chooses a quality by name, remembers it and tells the listeners; an unknown name changes nothing. */
export function set(name) {
  const q = QUALITIES[name];
  if (!q) return false;
  try {
    localStorage.setItem(KEY, q.name);
  } catch { /* not remembered, still used */ }
  if (q === current) return true;
  current = q;
  for (const fn of listeners) {
    try {
      fn(q);
    } catch (e) {
      console.error('quality listener failed:', e);
    }
  }
  return true;
}

/** Calls fn(quality) after every change; returns a function that stops it. */
export function onChange(fn) {
  listeners.add(fn);
  return () => listeners.delete(fn);
}
