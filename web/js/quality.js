// The render quality the player chose on the graphics screen (Low, Medium, High), remembered by the
// browser. The view reads it: how many pixels it draws, whether the sun casts shadows, how far it sees.
// `?quality=low|medium|high` in the address overrides the choice for that page (the benchmark uses it).
// Without a choice, a first start measures the device and picks one (render/quality_probe.js): the pick
// is kept under a key of its own, so it never stands in for the player's choice nor overwrites it.

/** The qualities in the order the graphics screen offers them. */
export const QUALITIES = Object.freeze({
  low: Object.freeze({ name: 'low', label: 'Low', pixelRatio: 0.75, shadows: false, drawDistance: 160, says: 'fast, softer picture, near view' }),
  medium: Object.freeze({ name: 'medium', label: 'Medium', pixelRatio: 1, shadows: false, drawDistance: 300, says: 'balanced' }),
  high: Object.freeze({ name: 'high', label: 'High', pixelRatio: 1.5, shadows: true, drawDistance: 600, says: 'sharp, shadows, far view' }),
});
const DEFAULT = 'medium';
const KEY = 'busgame.quality';
const MEASURED_KEY = 'busgame.quality.measured';
const listeners = new Set();

function stored(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;  // storage blocked (a private window): the default or this page's pick, every time
  }
}

function fromAddress() {
  try {
    return new URLSearchParams(location.search).get('quality');
  } catch {
    return null;
  }
}

// Who decided the quality in use: 'address', 'player', 'measured' or 'default' (nobody yet).
function start() {
  const sources = [['address', fromAddress()], ['player', stored(KEY)], ['measured', stored(MEASURED_KEY)]];
  for (const [by, name] of sources) if (QUALITIES[name]) return { q: QUALITIES[name], by };
  return { q: QUALITIES[DEFAULT], by: 'default' };
}

let { q: current, by: decidedBy } = start();

/** The quality in use: { name, label, pixelRatio (upper bound), shadows, drawDistance (metres), says }. */
export function get() {
  return current;
}

/** Who decided the quality in use: 'address' (`?quality=`), 'player', 'measured' or 'default'. */
export function source() {
  return decidedBy;
}

/** Whether this page should measure the device: nobody has decided the quality yet, and the address
 * asks for none (even one it cannot name: a page given `?quality=` is one somebody controls). */
export function wantsMeasure() {
  return decidedBy === 'default' && fromAddress() === null;
}

/** Chooses a quality by name, remembers it and tells the listeners; an unknown name changes nothing. */
export function set(name) {
  const q = QUALITIES[name];
  if (!q) return false;
  try {
    localStorage.setItem(KEY, q.name);
  } catch { /* not remembered, still used */ }
  decidedBy = 'player';
  use(q);
  return true;
}

/** Puts a measured pick in use and remembers it apart from the player's choice; refused (false) once
 * the player or the address decided, since a measurement never overrides a choice. */
export function setMeasured(name) {
  const q = QUALITIES[name];
  if (!q || decidedBy !== 'default') return false;
  try {
    localStorage.setItem(MEASURED_KEY, q.name);
  } catch { /* storage blocked: the pick holds for this page only */ }
  decidedBy = 'measured';
  use(q);
  return true;
}

function use(q) {
  if (q === current) return;
  current = q;
  for (const fn of listeners) {
    try {
      fn(q);
    } catch (e) {
      console.error('quality listener failed:', e);
    }
  }
}

/** Calls fn(quality) after every change; returns a function that stops it. */
export function onChange(fn) {
  listeners.add(fn);
  return () => listeners.delete(fn);
}
