// Replays on the page: the live game records what the player does (the session's recorder, as the terminal's
// `busgame play --record`), so that `busgame script FILE` replays it to the page's own trace, line for line;
// a "Save replay" button on the pause, complete and fail menus downloads the script. A page opened with
// ?replay=URL plays such a script back instead, at real speed, with a badge and no controls.

const MENUS = ['pauseMenu', 'levelCompleteMenu', 'levelFailMenu'];

/** Fetches the replay script at `url`; throws with a message a player can read. */
export async function fetchReplay(url) {
  let response;
  try {
    response = await fetch(url);
  } catch (e) {
    throw new Error(`the replay ${url} could not be fetched (${e.message})`);
  }
  if (!response.ok) throw new Error(`the replay ${url} could not be fetched (HTTP ${response.status})`);
  return response.text();
}

/** The file name a saved replay gets: the day and time it was saved, so that several do not clash. */
export function replayFileName(date = new Date()) {
  const stamp = date.toISOString().slice(0, 19).replace(/[-:]/g, '').replace('T', '-');
  return `busgame-replay-${stamp}.script`;
}

/** The live trace and the replay of one session, and the page's controls for them. */
export class Replays {
  constructor(session, replaying) {
    this.session = session;
    this.replaying = replaying;
    this.trace = [];  // the live trace since boot, one JSON line each
    window.busgameReplay = () => session.replay();
    window.busgameLiveTrace = () => this.trace.slice();
    if (replaying) {
      document.body.classList.add('replaying');
      this.badge = document.createElement('div');
      this.badge.id = 'replay-badge';
      this.badge.textContent = 'replay';
      document.body.appendChild(this.badge);
    }
  }

  /** Keeps one line of the session's trace. */
  keep(line) {
    this.trace.push(line);
  }

  /** The "Save replay" button on each of the menus shown (a replay being watched offers none: it is a file
   * already), and the badge's end. */
  render(ui) {
    if (this.replaying) {
      if (this.session.replayOver()) this.badge.textContent = 'replay · end';
      return;
    }
    for (const name of MENUS) {
      const menu = ui.queries.one(`[data-name="${name}"]`);
      if (menu && !menu.querySelector(':scope > .save-replay')) menu.appendChild(this.button());
    }
  }

  button() {
    // Not a scene button (no data-op): the scene's UI leaves it in place and the game never sees it.
    const el = document.createElement('button');
    el.type = 'button';
    el.className = 'button save-replay';
    el.textContent = 'Save replay';
    el.addEventListener('click', () => this.download());
    return el;
  }

  download() {
    const blob = new Blob([this.session.replay()], { type: 'text/plain' });
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = replayFileName();
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }
}
