// Loads the game's WebAssembly module (built next to this page) and the save folder kept in IndexedDB.

/** Loads busgame.js and instantiates the module. */
export async function loadModule() {
  await new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'busgame.js';
    script.onload = resolve;
    script.onerror = () => reject(new Error('busgame.js could not be loaded'));
    document.head.appendChild(script);
  });
  // eslint-disable-next-line no-undef
  return createBusgame({ print: (t) => console.log(t), printErr: (t) => console.warn(t) });
}

/** Mounts the save folder on IndexedDB and reads what it holds. */
export async function mountSaves(Module) {
  const FS = Module.FS;
  FS.mkdir('/save');
  FS.mount(FS.filesystems.IDBFS, {}, '/save');
  await syncSaves(Module, true);
}

/** Copies the save folder to IndexedDB (populate = false) or from it (true). */
export function syncSaves(Module, populate) {
  return new Promise((resolve) => {
    Module.FS.syncfs(populate, (err) => {
      if (err) console.warn('save folder sync failed', err);
      resolve(!err);
    });
  });
}

/** A writer that copies the saves after each write, never two copies at once, the last write always. */
export function saveSyncer(Module) {
  let running = false;
  let again = false;
  const run = async () => {
    if (running) { again = true; return; }
    running = true;
    do {
      again = false;
      await syncSaves(Module, false);
    } while (again);
    running = false;
  };
  return run;
}
