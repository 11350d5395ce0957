// The page as an installed app: the service worker that keeps the game for offline play, the offer of a
// new version (out of a level only: a level is never cut short), full screen and a landscape lock asked
// for on the first tap, and the screen kept awake while driving.

/** The service worker's state as the page sees it (filled in by registerWorker). */
export function workerState() {
  const state = { worker: 'none', waiting: false };
  window.busgameOffline = () => ({ worker: state.worker, waiting: state.waiting });
  return state;
}

/**
 * Registers the service worker, once the game has loaded its files (the worker then finds them in the
 * HTTP cache instead of downloading them again). Not in test mode: a test must load the files just built.
 */
export function registerWorker(state) {
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).then((registration) => {
    state.registration = registration;
    // The version this page runs: the one active when it loaded, or on a first visit the one installing.
    const mine = registration.active || registration.installing || registration.waiting;
    const track = (worker) => {
      if (!worker) return;
      const note = () => {
        state.worker = registration.active?.state ?? worker.state;
        // Another version waiting (this page's version still serves pages) or already active (no page
        // was under the old one): offer it.
        const other = [registration.waiting, registration.active].find((w) => w && w !== mine);
        state.waiting = !!other;
      };
      worker.addEventListener('statechange', note);
      note();
    };
    track(registration.active);
    track(registration.waiting);
    track(registration.installing);
    registration.addEventListener('updatefound', () => track(registration.installing));
  }, (e) => {
    state.worker = `failed: ${e.message}`;
    console.warn('the offline copy could not be set up', e);
  });
}

const CHECK_EVERY_MS = 30 * 60 * 1000;

/** What the app does around the game, frame by frame: the version offer, full screen, the wake lock. */
export class AppShell {
  constructor(worker, root = document.body) {
    this.worker = worker;
    this.inLevel = false;
    this.driving = false;
    this.lock = null;
    this.lockWanted = false;
    this.lastCheck = performance.now();
    this.offer = document.createElement('button');
    this.offer.type = 'button';
    this.offer.className = 'version-offer';
    this.offer.dataset.versionOffer = '';
    this.offer.textContent = 'New version: reload';
    this.offer.hidden = true;
    this.offer.addEventListener('click', () => this.takeNewVersion());
    root.appendChild(this.offer);
    this.askAppFeelOnFirstTap();
    document.addEventListener('visibilitychange', () => this.holdScreen());
    window.busgameApp = () => this.snapshot();
  }

  /** Follows the frame: the offer shows outside levels only, the screen stays on while driving. */
  update(frame) {
    this.inLevel = !!frame.inLevel;
    this.offer.hidden = !(this.worker?.waiting && !this.inLevel);
    const driving = this.inLevel && !!frame.camera?.bus && !frame.outcome;
    if (driving !== this.driving) {
      this.driving = driving;
      this.holdScreen();
    }
    // A long session looks for a new version now and then, between levels.
    const now = performance.now();
    if (!this.inLevel && now - this.lastCheck > CHECK_EVERY_MS) {
      this.lastCheck = now;
      this.worker?.registration?.update().catch(() => {});
    }
  }

  takeNewVersion() {
    if (!this.worker?.waiting || this.inLevel) return;
    const waiting = this.worker.registration.waiting;
    if (!waiting) {
      location.reload();
      return;
    }
    // Reloaded once the new version is active (this page may be under the old one, or under none on a
    // first visit, so its controller is no sign).
    waiting.addEventListener('statechange', () => { if (waiting.state === 'activated') location.reload(); });
    waiting.postMessage('take over');
  }

  // Full screen and the landscape lock need a tap (a user activation); refused is fine, asked once.
  askAppFeelOnFirstTap() {
    const ask = () => {
      if (navigator.userActivation && !navigator.userActivation.isActive) return;
      document.removeEventListener('pointerup', ask, true);
      document.removeEventListener('keydown', ask, true);
      const el = document.documentElement;
      if (!document.fullscreenEnabled || document.fullscreenElement || !el.requestFullscreen) return;
      el.requestFullscreen({ navigationUI: 'hide' })
        .then(() => screen.orientation?.lock?.('landscape'))
        .catch(() => {});
    };
    document.addEventListener('pointerup', ask, true);
    document.addEventListener('keydown', ask, true);
  }

  // The screen stays on while the bus is driven and the page is seen; the browser lets go of the lock
  // when the page is hidden, so it is asked again on return.
  holdScreen() {
    const want = this.driving && document.visibilityState === 'visible' && 'wakeLock' in navigator;
    if (want && !this.lock && !this.lockWanted) {
      this.lockWanted = true;
      navigator.wakeLock.request('screen').then((lock) => {
        this.lockWanted = false;
        this.lock = lock;
        lock.addEventListener('release', () => { if (this.lock === lock) this.lock = null; });
        if (!this.driving) this.releaseScreen();
      }, () => { this.lockWanted = false; });
    } else if (!want) {
      this.releaseScreen();
    }
  }

  releaseScreen() {
    const lock = this.lock;
    this.lock = null;
    lock?.release().catch(() => {});
  }

  /** For tests and the curious. */
  snapshot() {
    return { offer: !this.offer.hidden, wakeLock: !!this.lock, driving: this.driving };
  }
}
