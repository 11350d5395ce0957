// The page's entry: test mode with ?script=URL, else the game.
import { loadModule } from './module.js';
import { SaveSlot } from './save.js';
import { runTestMode } from './test_mode.js';
import { registerWorker, workerState } from './offline.js';

const params = new URLSearchParams(location.search);

// The load path's steps are marked (performance marks "busgame:*") for web/bench/first_frame.mjs.
async function start() {
  performance.mark('busgame:main');
  const script = params.get('script');
  // The game's modules run and start the 3D view's worker (three.js and the scene, on its own thread)
  // while the wasm still downloads.
  const game = script === null ? import('./game.js').then((g) => {
    g.prepareView();
    performance.mark('busgame:view');
    return g;
  }) : null;
  game?.catch(() => {});  // a failure is reported where the game is awaited
  const Module = await loadModule();
  performance.mark('busgame:module');
  window.busgameModule = Module;  // for tests and the curious: the module and its file system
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
    const { playGame } = await game;
    await playGame(Module, '', null, workerState(), text);
    return;
  }
  const storeName = params.get('store') || 'save';
  // A name that cannot name a save plays in memory (the game says so); any other waits for its turn.
  const slot = Module.storeFile(storeName) ? new SaveSlot(Module, storeName) : null;
  if (slot) {
    window.busgameSave = { status: () => slot.status() };  // a refused tab shows it writes nothing
    await slot.takeTurn();
    performance.mark('busgame:lock');
    await slot.load();
    performance.mark('busgame:save');
  }
  const worker = workerState();
  const { playGame } = await game;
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
