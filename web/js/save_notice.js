// What the page tells the player about the save: a small notice at the bottom of the screen (progress not
// being saved, saved again, what opening the save found), and the panel of a tab that does not hold the save.

const STYLE = `
#save-notice { position: fixed; left: 50%; transform: translateX(-50%); z-index: 50;
  bottom: calc(env(safe-area-inset-bottom, 0px) + 8px); max-width: min(80vw, 560px);
  display: flex; flex-direction: column; gap: 4px; align-items: center; pointer-events: none;
  font: 13px/1.35 system-ui, sans-serif; }
#save-notice > div { background: rgba(16, 24, 32, 0.88); color: #f3f6f8; padding: 6px 12px;
  border-radius: 8px; box-shadow: 0 2px 8px rgba(0, 0, 0, 0.35); text-align: center; }
#save-notice > div.warn { border-left: 3px solid #f2b233; }
#save-overlay { position: fixed; inset: 0; z-index: 60; display: flex; align-items: center;
  justify-content: center; background: rgba(8, 12, 16, 0.82); font: 16px/1.4 system-ui, sans-serif; }
#save-overlay > div { background: #18232d; color: #f3f6f8; padding: 20px 24px; border-radius: 12px;
  max-width: min(86vw, 460px); text-align: center; }
#save-overlay button { margin-top: 14px; font: inherit; padding: 10px 20px; border-radius: 8px; border: 0;
  background: #f2b233; color: #101820; font-weight: 600; }
`;

function styled() {
  if (document.getElementById('save-notice-style')) return;
  const style = document.createElement('style');
  style.id = 'save-notice-style';
  style.textContent = STYLE;
  document.head.appendChild(style);
}

/** The notice lines and the panel, made the first time they are needed. */
export class SaveNotice {
  constructor() {
    this.lines = new Map();  // kind -> { el, timer }
  }

  box() {
    styled();
    let box = document.getElementById('save-notice');
    if (!box) {
      box = document.createElement('div');
      box.id = 'save-notice';
      box.setAttribute('role', 'status');
      box.setAttribute('aria-live', 'polite');
      document.body.appendChild(box);
    }
    return box;
  }

  // One line of a kind, replaced by the next of its kind; gone after `seconds` (0: stays).
  show(kind, text, seconds, warn) {
    const box = this.box();
    let line = this.lines.get(kind);
    if (!line) {
      line = { el: document.createElement('div'), timer: null };
      line.el.dataset.saveNotice = kind;
      box.appendChild(line.el);
      this.lines.set(kind, line);
    }
    line.el.textContent = text;
    line.el.classList.toggle('warn', warn);
    clearTimeout(line.timer);
    if (seconds > 0) {
      line.timer = setTimeout(() => {
        line.el.remove();
        this.lines.delete(kind);
      }, seconds * 1000);
    }
  }

  /** Whether progress is being kept: a warning that stays, or a word that it is kept again. */
  status(text, seconds = 0) {
    this.show('status', text, seconds, seconds === 0);
  }

  /** What opening the save found (rows skipped, the save kept aside). */
  opened(text) {
    this.show('opened', text, 12, true);
  }

  /** The panel over the page of a tab that does not hold the save, with its one button. */
  overlay(text, label, onClick, kind) {
    styled();
    this.hideOverlay();
    const panel = document.createElement('div');
    panel.id = 'save-overlay';
    panel.dataset.saveOverlay = kind;
    const inner = document.createElement('div');
    const p = document.createElement('p');
    p.textContent = text;
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.dataset.saveTakeover = '';
    button.addEventListener('click', onClick, { once: true });
    inner.append(p, button);
    panel.appendChild(inner);
    document.body.appendChild(panel);
  }

  hideOverlay() {
    document.getElementById('save-overlay')?.remove();
  }
}

const quoted = (keys) => keys.map((k) => `"${k}"`).join(', ');

/**
 * The player's words for what the store found on opening (its log lines, one a line): each case its own.
 * Returns { opened: [texts], unsaved: reason or null }.
 */
export function describeStoreProblem(text) {
  const opened = [];
  let unsaved = null;
  const skipped = [];
  let unnamedRows = 0;
  for (const line of text.split('\n').filter(Boolean)) {
    let m;
    if (/could not be read \(.*\)\. It was kept aside as .* and a new game was started/.test(line)) {
      opened.push('Your saved game could not be read. It was kept aside and a new game was started.');
    } else if (/its log .* is damaged\. The log was kept aside/.test(line)) {
      opened.push('The latest progress in your saved game could not be read (its log was damaged). ' +
                  'The log was kept aside and the game goes on from before that progress.');
    } else if ((m = /could not be read and were skipped: (.*)\. Everything else in your saved game was kept\./.exec(line))) {
      // The store names each row as "key" (why) or as a row whose key is not text, "; " between them.
      for (const row of m[1].split('; ')) {
        const key = /^"(.*)" \(/.exec(row);
        if (key) skipped.push(key[1]);
        else if (/^a row whose key .* is not text/.test(row)) unnamedRows++;
      }
    } else if (/did not have the columns/.test(line)) {
      opened.push('Your saved game was in an older form: it was converted and every readable value kept.');
    } else {
      unsaved = 'the save could not be opened';
    }
  }
  if (skipped.length || unnamedRows) {
    const parts = [];
    if (skipped.length) parts.push(`${quoted(skipped)} could not be read and ${skipped.length === 1 ? 'was' : 'were'} skipped`);
    if (unnamedRows) parts.push(`${unnamedRows} row${unnamedRows === 1 ? '' : 's'} without a readable name ${unnamedRows === 1 ? 'was' : 'were'} skipped`);
    opened.push(`In your saved game, ${parts.join('; ')}. Everything else was kept.`);
  }
  return { opened, unsaved };
}
