// Test mode: ?script=URL plays a play-test script as the native runner does and publishes its trace.
import { SaveSlot } from './save.js';

/** Fetches and plays the script; fills window.busgameTrace, then sets window.busgameExit. */
export async function runTestMode(Module, scriptUrl, storeName) {
  let text;
  try {
    const response = await fetch(scriptUrl);
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    text = await response.text();
  } catch (e) {
    console.error(`busgame: ${scriptUrl}: ${e.message}`);
    window.busgameTrace = [];
    window.busgameExit = 2;
    return;
  }
  // A named store is read from IndexedDB first and copied back at the end; a tab playing it refuses the
  // run, as a running game refuses a second one on its save file.
  const slot = storeName && Module.storeFile(storeName) ? new SaveSlot(Module, storeName) : null;
  if (slot) {
    if (!(await slot.takeTurn({ wait: false }))) {
      console.error(`busgame: cannot use settings store "${storeName}": the game is open in another tab`);
      window.busgameTrace = [];
      window.busgameExit = 1;
      return;
    }
    await slot.load();
  }
  const outcome = Module.playScript(text, storeName);
  if (outcome.error) console.error(`busgame: ${outcome.error}`);
  window.busgameTrace = outcome.lines;
  if (slot) {
    slot.values = () => null;  // the run is over: the file holds what it wrote, the record does not say
    if (!(await slot.keepNow())) console.error(`busgame: the store "${storeName}" was not kept: ${slot.unsaved}`);
    slot.release?.();
  }
  window.busgameExit = outcome.exitCode;
}
