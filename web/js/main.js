// The page's entry: test mode with ?script=URL, else the game.
import { loadModule } from './module.js';
import { SaveSlot } from './save.js';
import { runTestMode } from './test_mode.js';
import { registerWorker, workerState } from './offline.js';

const params = new URLSearchParams(location.search);

async function start() {
  const Module = await loadModule();
  window.busgameModule = Module;  // for tests and the curious: the module and its file system
  const script = params.get('script');
  if (script !== null) {
    document.body.classList.add('test-mode');
    await runTestMode(Module, script, params.get('store') || '');
    return;
  }
  const replay = params.get('replay');
  if (replay !== null) {
    // Watching a replay touches no save: it plays on one of its own, in memory.
    const { fetchReplay } = await import('./replay.js');
    const text = await fetchReplay(replay);
    const { playGame } = await import('./game.js');
    await playGame(Module, '', null, workerState(), text);
    return;
  }
  const storeName = params.get('store') || 'save';
  // A name that cannot name a save plays in memory (the game says so); any other waits for its turn.
  const slot = Module.storeFile(storeName) ? new SaveSlot(Module, storeName) : null;
  if (slot) {
    window.busgameSave = { status: () => slot.status() };  // a refused tab shows it writes nothing
    await slot.takeTurn();
    await slot.load();
  }
  const worker = workerState();
  const { playGame } = await import('./game.js');
  await playGame(Module, storeName, slot, worker);
  registerWorker(worker);
}

start().catch((e) => {
  console.error(e);
  const notice = document.getElementById('notice');
  notice.textContent = `The game could not start: ${e.message}`;
  notice.hidden = false;
  if (params.get('script') !== null) window.busgameExit = 1;
});
