// The page's entry: test mode with ?script=URL, else the game.
import { loadModule, mountSaves } from './module.js';
import { runTestMode } from './test_mode.js';
import { registerWorker, workerState } from './offline.js';

const params = new URLSearchParams(location.search);

async function start() {
  const Module = await loadModule();
  window.busgameModule = Module;  // for tests and the curious: the module and its file system
  await mountSaves(Module);
  const script = params.get('script');
  if (script !== null) {
    document.body.classList.add('test-mode');
    await runTestMode(Module, script, params.get('store') || '');
    return;
  }
  const worker = workerState();
  const { playGame } = await import('./game.js');
  await playGame(Module, params.get('store') || 'save', worker);
  registerWorker(worker);
}

start().catch((e) => {
  console.error(e);
  const notice = document.getElementById('notice');
  notice.textContent = `The game could not start: ${e.message}`;
  notice.hidden = false;
  if (params.get('script') !== null) window.busgameExit = 1;
});
