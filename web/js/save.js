// The page's save: the game's SQLite file lives in the module's memory file system, and a copy of it, with
// its write-ahead log, goes to IndexedDB after the game writes. Each copy is one record put in one
// transaction, so a reload, a closed tab or a crashed one at any moment leaves either the copy before or the
// copy after, never a file from one moment beside a log from another. One tab plays a save: it holds the
// save's Web Lock, and every copy checks in its transaction that the record is still this page's (a tab that
// took over owns it), so a tab that lost the save can never write over the other's.
//
// Database "busgame", version 1:
//   saves: store name -> { owner, generation, savedAt, files: { file name -> Uint8Array }, values }
//   kept:  file name  -> { contents, savedAt }   saves the game moved aside as unreadable, kept for the player
import { SaveNotice, describeStoreProblem } from './save_notice.js';

export const FOLDER = '/save';
const DB_NAME = 'busgame';
const DB_VERSION = 1;
const SAVES = 'saves';
const KEPT = 'kept';
// The database the page's earlier builds kept the save folder in (Emscripten's IDBFS: one record per path).
const LEGACY_DB = '/save';
const LEGACY_STORE = 'FILE_DATA';

const RETRY_MS = 5000;
// A browser that neither opens nor refuses the database (a private window may hang) gets this long.
const OPEN_WAIT_MS = 4000;
// A reloaded page may ask for the lock before the page it replaces has let go of it.
const LOCK_GRACE_MS = 2000;
const TAKEOVER_FLAG = 'busgame-takeover';

const newId = () => (crypto.randomUUID ? crypto.randomUUID() : `${Date.now()}-${Math.random()}`);
const delay = (ms) => new Promise((ok) => { setTimeout(ok, ms); });

function withTimeout(promise, ms, what) {
  return Promise.race([promise, delay(ms).then(() => { throw new Error(`${what} did not answer in ${ms / 1000} s`); })]);
}

/** Opens the page's database; rejects when the browser refuses storage (private mode, blocked, none). */
export function openDatabase() {
  return new Promise((ok, fail) => {
    let req;
    try {
      req = indexedDB.open(DB_NAME, DB_VERSION);
    } catch (e) {
      fail(e);
      return;
    }
    req.onupgradeneeded = () => {
      const db = req.result;
      if (!db.objectStoreNames.contains(SAVES)) db.createObjectStore(SAVES);
      if (!db.objectStoreNames.contains(KEPT)) db.createObjectStore(KEPT);
    };
    req.onsuccess = () => ok(req.result);
    req.onerror = () => fail(req.error || new Error('the browser refused to open its storage'));
    req.onblocked = () => fail(new Error('the browser\'s storage is held by an older version of the page'));
  });
}

/** Resolves when the transaction commits; rejects with its error when it aborts. */
function committed(tx) {
  return new Promise((ok, fail) => {
    tx.oncomplete = () => ok();
    tx.onabort = () => fail(tx.error || new DOMException('the copy was not kept', 'AbortError'));
    tx.onerror = (e) => e.preventDefault();  // the abort that follows reports it
  });
}

function request(req) {
  return new Promise((ok, fail) => {
    req.onsuccess = () => ok(req.result);
    req.onerror = () => fail(req.error);
  });
}

// A save kept by an earlier build of the page, or null. The legacy database is never created: opening one
// that does not exist is an upgrade, aborted here.
async function readLegacy(name) {
  const db = await new Promise((ok) => {
    let req;
    try {
      req = indexedDB.open(LEGACY_DB);
    } catch {
      ok(null);
      return;
    }
    req.onupgradeneeded = () => req.transaction.abort();
    req.onsuccess = () => ok(req.result);
    req.onerror = () => ok(null);
  });
  if (!db) return null;
  try {
    if (!db.objectStoreNames.contains(LEGACY_STORE)) return null;
    const store = db.transaction(LEGACY_STORE, 'readonly').objectStore(LEGACY_STORE);
    const files = {};
    for (const file of [`${name}.db`, `${name}.db-wal`]) {
      const entry = await request(store.get(`${FOLDER}/${file}`));
      if (entry?.contents) files[file] = new Uint8Array(entry.contents);
    }
    return files[`${name}.db`] ? files : null;
  } finally {
    db.close();
  }
}

/**
 * One save (a store name) as this page plays it: the lock, the copy loaded at start, the copies after
 * writes, and what the player is told about them.
 */
export class SaveSlot {
  constructor(Module, name, { notice = new SaveNotice() } = {}) {
    this.Module = Module;
    this.name = name;
    this.notice = notice;
    this.owner = newId();
    this.lockName = `busgame-save:${name}`;
    this.db = null;
    this.dbOpening = null;
    this.holdsLock = !navigator.locks;  // without Web Locks the owner check alone keeps tabs apart
    this.lost = false;          // another tab took the save over: this page copies nothing more
    this.loaded = false;        // this page read the save (or knows there was none)
    this.stopped = false;       // copies stopped for good (a save this page never read, a store not opened)
    this.written = 0;           // writes the game made in this page
    this.durable = 0;           // of those, how many the last kept copy holds
    this.commits = 0;           // copies IndexedDB confirmed
    this.saved = { generation: 0, values: {} };
    this.seen = null;           // the record as loaded: { owner, generation }, or null when there was none
    this.unsaved = null;        // why progress is not being saved, or null
    this.values = () => null;   // the values the file holds now, for the record (the game sets it)
    this.keptFiles = new Set(); // files moved aside that are already in the kept store
    this.onLost = () => {};
    this.busy = false;
    this.again = false;
    this.queued = false;
    this.retryTimer = null;
  }

  /** What tests and the curious may read: which writes are kept, and what the kept copy holds. */
  status() {
    return {
      owner: this.owner, written: this.written, durable: this.durable, commits: this.commits, generation: this.saved.generation,
      values: { ...this.saved.values }, unsaved: this.unsaved, lost: this.lost, holdsLock: this.holdsLock,
    };
  }

  /**
   * Resolves once this page holds the save: at once, when the tab that held it closes, or when the player
   * takes it over. Meanwhile the page says the game is open in another tab, and writes nothing. With
   * `wait: false` it resolves false instead of waiting (a scripted run is refused, as a second game is).
   */
  takeTurn({ wait = true } = {}) {
    if (!navigator.locks) return Promise.resolve(true);
    let steal = false;
    try {
      steal = sessionStorage.getItem(TAKEOVER_FLAG) === this.name;
      sessionStorage.removeItem(TAKEOVER_FLAG);
    } catch { /* no session storage: ask as usual */ }
    return new Promise((resolve) => {
      const waiting = new AbortController();
      let timer = null;
      const ask = (options) => {
        let granted = false;
        navigator.locks.request(this.lockName, options, () => {
          granted = true;
          this.holdsLock = true;
          clearTimeout(timer);
          this.notice.hideOverlay();
          resolve(true);
          return new Promise((release) => { this.release = release; });
        }).catch(() => {
          // Held and then stolen: the other tab plays now. Aborted while waiting: this page stole it.
          if (granted) this.takenOver();
        });
      };
      if (steal) {
        ask({ steal: true });
        return;
      }
      ask({ signal: waiting.signal });
      timer = setTimeout(() => {
        if (!wait) {
          waiting.abort();
          resolve(false);
          return;
        }
        this.notice.overlay('The game is open in another tab. This tab does not save anything.',
          'Play here instead', () => {
            waiting.abort();
            ask({ steal: true });
          }, 'refused');
      }, LOCK_GRACE_MS);
    });
  }

  // Another tab has the save: stop copying, stop the game, say so, offer to take it back (a reload, since
  // this page's game is behind the other's).
  takenOver() {
    if (this.lost) return;
    this.lost = true;
    this.holdsLock = false;
    clearTimeout(this.retryTimer);
    this.onLost();
    this.notice.overlay('The game was opened in another tab. This tab has stopped and saves nothing more.',
      'Play here instead', () => {
        try { sessionStorage.setItem(TAKEOVER_FLAG, this.name); } catch { /* the reload asks as usual */ }
        location.reload();
      }, 'taken-over');
  }

  /** The database, opened once (again after a failure); rejects when the browser refuses storage. */
  database() {
    if (this.db) return Promise.resolve(this.db);
    if (!this.dbOpening) {
      this.dbOpening = openDatabase().then((db) => {
        // Another page upgrading the database closes this connection; the next copy opens a new one.
        db.onversionchange = () => { db.close(); this.db = null; };
        db.onclose = () => { this.db = null; };
        this.db = db;
        return db;
      }).finally(() => { this.dbOpening = null; });
    }
    return withTimeout(this.dbOpening, OPEN_WAIT_MS, 'the browser\'s storage');
  }

  /**
   * Reads the save into the memory file system and marks it as this page's. When the browser refuses
   * storage the game starts afresh, unsaved, and the copies are retried.
   */
  async load() {
    const FS = this.Module.FS;
    if (!FS.analyzePath(FOLDER).exists) FS.mkdir(FOLDER);
    try {
      const db = await this.database();
      const none = !(await request(db.transaction(SAVES, 'readonly').objectStore(SAVES).count(this.name)));
      const legacy = none ? await readLegacy(this.name).catch(() => null) : null;
      // Read and marked as this page's in one transaction: a copy of a tab that had the save lands before
      // it (and is read) or finds the save taken.
      const tx = db.transaction(SAVES, 'readwrite');
      const store = tx.objectStore(SAVES);
      let record = await request(store.get(this.name));
      if (!record && legacy) record = { generation: 0, files: legacy, values: null };
      for (const [file, contents] of Object.entries(record?.files || {})) FS.writeFile(`${FOLDER}/${file}`, contents);
      const values = record?.values ?? null;
      this.values = () => values;  // until the game runs, the file is the record's
      this.saved = { generation: record?.generation || 0, values: values || {} };
      this.seen = record?.owner ? { owner: record.owner, generation: record.generation } : null;
      this.loaded = true;
      const generation = this.saved.generation + 1;
      store.put({ files: {}, ...record, values, owner: this.owner, generation, savedAt: Date.now() }, this.name);
      await committed(tx);
      this.saved.generation = generation;
      this.commits++;
    } catch (e) {
      // Read but not marked (the claim's put refused): later copies may still replace what was read.
      this.failed(e);
    }
  }

  // Whether this page may write over the record as it stands: its own, or still the one it loaded.
  mayReplace(current) {
    if (!current) return true;
    if (!current.owner) return !this.seen;
    if (current.owner === this.owner) return true;
    return this.seen !== null && current.owner === this.seen.owner && current.generation === this.seen.generation;
  }

  /** The game wrote: a copy follows once the current frame is done (its writes go in one copy). */
  wrote() {
    this.written++;
    this.flushSoon();
  }

  flushSoon() {
    if (this.queued) return;
    this.queued = true;
    queueMicrotask(() => {
      this.queued = false;
      this.flush();
    });
  }

  /** Copies the save to IndexedDB until the copy holds every write; never two copies at once. */
  async flush() {
    if (this.lost || this.stopped) return;
    if (this.busy) {
      this.again = true;
      return;
    }
    this.busy = true;
    try {
      let kept = true;
      do {
        this.again = false;
        kept = await this.copy();
      } while (kept && this.again && !this.lost);
    } finally {
      this.busy = false;
    }
  }

  // Everything of this save in the folder at one moment between the game's writes: the file and its log.
  // The shared-memory index is rebuilt from the log at open; the lock file means nothing in another page.
  snapshot() {
    const FS = this.Module.FS;
    const files = {};
    const kept = {};
    for (const entry of FS.readdir(FOLDER)) {
      if (entry === `${this.name}.db` || entry === `${this.name}.db-wal`) {
        files[entry] = FS.readFile(`${FOLDER}/${entry}`);
      } else if (entry.startsWith(`${this.name}.db.corrupt-`) && !this.keptFiles.has(entry)) {
        kept[entry] = FS.readFile(`${FOLDER}/${entry}`);
      }
    }
    let values = null;
    try { values = this.values(); } catch { values = null; }
    return { files, kept, values, upTo: this.written };
  }

  // One copy in one transaction; true when it was kept.
  async copy() {
    const snap = this.snapshot();
    try {
      const db = await this.database();
      if (!this.loaded) {
        // The save could not be read at start: a save found now was never loaded, and is not ours to
        // overwrite.
        const found = await request(db.transaction(SAVES, 'readonly').objectStore(SAVES).get(this.name));
        if (found) {
          this.refuse('a saved game from before was found in this browser. Reload the page to go on with it');
          return false;
        }
        this.loaded = true;
      }
      const tx = db.transaction([SAVES, KEPT], 'readwrite');
      const store = tx.objectStore(SAVES);
      const current = await request(store.get(this.name));
      const generation = (current?.generation || 0) + 1;
      if (!this.mayReplace(current)) {
        tx.abort();
        this.takenOver();
        return false;
      }
      store.put({ owner: this.owner, generation, savedAt: Date.now(), files: snap.files, values: snap.values },
        this.name);
      for (const [file, contents] of Object.entries(snap.kept)) tx.objectStore(KEPT).put({ contents, savedAt: Date.now() }, file);
      await committed(tx);
      for (const file of Object.keys(snap.kept)) this.keptFiles.add(file);
      this.durable = Math.max(this.durable, snap.upTo);
      this.saved = { generation, values: snap.values ?? {} };
      this.commits++;
      if (this.unsaved) {
        this.unsaved = null;
        clearTimeout(this.retryTimer);
        this.retryTimer = null;
        this.notice.status('Your progress is saved again.', 5);
      }
      return true;
    } catch (e) {
      if (this.lost) return false;
      this.failed(e);
      return false;
    }
  }

  // A copy that was not kept stays owed: the next write or the next retry makes a new one (the file in
  // memory holds the latest value of every key).
  failed(e) {
    const full = e?.name === 'QuotaExceededError';
    this.unsaved = full ? 'the browser\'s storage for this page is full' : 'the browser does not let this page keep data';
    console.warn(`save: ${e?.name || 'Error'}: ${e?.message || e}`);
    this.notice.status(`Progress is not being saved: ${this.unsaved}. Trying again.`);
    if (this.retryTimer === null) {
      this.retryTimer = setTimeout(() => {
        this.retryTimer = null;
        if (this.unsaved && !this.lost && !this.stopped) this.flush();
      }, RETRY_MS);
    }
  }

  /**
   * The game runs on this save: its values go into each copy, what opening found is told, and a tab that
   * loses the save stops (`stop`). A store that could not be opened at all leaves the game in memory.
   */
  attach(session, stop) {
    this.values = () => JSON.parse(session.storeValues());
    this.onLost = stop;
    const problem = session.storeProblem();
    if (problem) {
      console.warn(problem);
      const told = describeStoreProblem(problem);
      for (const text of told.opened) this.notice.opened(text);
      if (told.unsaved) this.refuse(told.unsaved);
    }
    window.busgameSave = {
      status: () => this.status(),
      // What the game holds now (the file as loaded, then written), and what opening it found.
      live: () => JSON.parse(session.storeValues()),
      problem,
      // The runner's `set`, for tests that need the game to write.
      write: (key, value) => session.set(key, value),
    };
  }

  /** The game plays in memory only: nothing is copied, and the player is told why. */
  refuse(reason) {
    this.stopped = true;
    clearTimeout(this.retryTimer);
    this.unsaved = reason;
    this.notice.status(`Progress is not being saved: ${reason}.`);
  }

  /** Copies once at the end of a scripted run (test mode), where the game writes without telling. */
  async keepNow() {
    this.written++;
    await this.flush();
    return this.unsaved === null && !this.lost;
  }
}

let persistAsked = false;

/** Asks the browser not to evict the save, at the first purchase or level completed. */
export function askToKeep(event) {
  if (persistAsked || !navigator.storage?.persist) return;
  const purchase = event.kind === 'store' && /^Player([2-9]|\d{2,})$/.test(event.key) && event.value === 1;
  const completion = event.kind === 'analytics' && /^LevelComplete\d+$/.test(event.event);
  if (!purchase && !completion) return;
  persistAsked = true;
  navigator.storage.persist().catch(() => { /* refused: the save still works, it may be evicted */ });
}
