// Loads the game's WebAssembly module (built next to this page). Its save lives in web/js/save.js.

/** Loads busgame.js and instantiates the module. */
export async function loadModule() {
  await new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'busgame.js';
    script.onload = resolve;
    script.onerror = () => reject(new Error('busgame.js could not be loaded'));
    document.head.appendChild(script);
  });
  performance.mark('busgame:script');
  // eslint-disable-next-line no-undef
  return createBusgame({ print: (t) => console.log(t), printErr: (t) => console.warn(t) });
}
