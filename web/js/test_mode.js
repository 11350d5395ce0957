// Test mode: ?script=URL plays a play-test script as the native runner does and publishes its trace.
import { syncSaves } from './module.js';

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
  const outcome = Module.playScript(text, storeName);
  if (outcome.error) console.error(`busgame: ${outcome.error}`);
  window.busgameTrace = outcome.lines;
  if (storeName) await syncSaves(Module, false);
  window.busgameExit = outcome.exitCode;
}
