// The game in play: the session stepped by animation frames, the view, the UI, controls, sound, ads,
// and the page's world (visibility, focus, network) handed to the game.
import { askToKeep } from './save.js';
import { Ui } from './ui.js';
import { ViewHost } from './view_host.js';
import { DriveHud } from './hud/drive_hud.js';
import { Controls, setInputShaping } from './controls.js';
import { Sound } from './audio.js';
import { Ads } from './ads.js';
import { Hud } from './hud.js';
import { Ghost } from './ghost.js';
import { AppShell } from './offline.js';
import { FrameReader, PageFrame } from './frame_reader.js';
import { Replays } from './replay.js';
import * as quality from './quality.js';
import { QualityProbe, deviceHints } from './render/quality_probe.js';

function notice(text, seconds = 6) {
  const el = document.getElementById('notice');
  el.textContent = text;
  el.hidden = false;
  clearTimeout(notice.timer);
  if (seconds > 0) notice.timer = setTimeout(() => { el.hidden = true; }, seconds * 1000);
}

let builtView = null;
/** The 3D view, started once: the page starts it (its worker loads three.js and builds the scene) while
 * the module is still on its way. */
export function prepareView() {
  if (!builtView) builtView = new ViewHost(document.getElementById('view'));
  return builtView;
}

/** Plays the game on the save named `storeName` (its `slot`, loaded; null: in memory), until it quits;
 * `worker` is the page's service worker state, for the offer of a new version. With `replay` (a script's
 * text) it plays that replay instead, on a save in memory. */
export async function playGame(Module, storeName, slot, worker, replay = null) {
  Module.onSaved = () => slot?.wrote();
  const session = replay === null ? new Module.WebSession(storeName) : Module.replaySession(replay);
  const replays = new Replays(session, replay !== null);
  if (replay !== null) {
    const problem = session.replayProblem();
    if (problem) notice(`This replay cannot be played: ${problem}`, 0);
  } else if (!slot) {
    notice(`"${storeName}" cannot name a save (letters, digits, - _ . only): this game is not saved.`, 10);
  }
  // A tab that loses the save to another stops here.
  slot?.attach(session, () => {
    running = false;
    sound.setHidden(true);
  });
  session.boot();
  performance.mark('busgame:boot');

  // The frame is read from the module's memory in place; the UI text crosses only when it changed.
  const frames = new PageFrame(new FrameReader(Module, session));
  setInputShaping(frames.reader.layout.shaping);
  const view = prepareView();
  const sound = new Sound();
  const ui = new Ui(document.getElementById('ui'), (path) => {
    sound.unlock();
    session.tap(path);
  });
  const controls = new Controls(document.getElementById('ui'), document.getElementById('controls'), session, ui.queries);
  const hud = new Hud(document.getElementById('ui'));
  const driveHud = new DriveHud(document.body);
  const ads = new Ads(document.getElementById('ads'), session, sound);
  const ghost = replay === null ? new Ghost(storeName, view) : null;  // a replay is nobody's best run
  const shell = new AppShell(worker);

  let frame = frames.next();
  let uiShown = -1;
  window.busgameState = () => JSON.parse(session.state());
  window.busgameFrame = () => frame;
  window.busgameInput = () => controls.snapshot();
  window.busgameView = () => view.stats();

  // The page's world, as the game's app-state and network.
  const background = () => document.visibilityState === 'hidden';
  session.setBackground(background());
  session.setNetwork(navigator.onLine);
  document.addEventListener('visibilitychange', () => {
    session.setBackground(background());
    controls.clear();
    sound.setHidden(background());
  });
  window.addEventListener('blur', () => controls.clear());
  window.addEventListener('pagehide', () => controls.clear());
  window.addEventListener('online', () => session.setNetwork(true));
  window.addEventListener('offline', () => session.setNetwork(false));
  document.addEventListener('pointerdown', () => sound.unlock(), { capture: true });
  document.addEventListener('keydown', () => sound.unlock(), { capture: true });

  // Frame timings for the page benchmark: time from navigation to the first frame drawn, and per frame the
  // gap between animation frames and the work done in one (the last few thousand of each).
  // `split` keeps each frame's work by part (input, game step, events, frame read, UI, the rest, 3D view),
  // so the bench can say what the slowest frames spent theirs on. `viewWork` is the view's own time per
  // frame it drew and `viewDraws` its draw calls and triangles (three.js's count), `viewReady` when it
  // was ready to draw (off this thread when it has a worker).
  const perf = { firstFrame: null, gaps: [], work: [], split: [], viewWork: [], viewDraws: [], viewReady: null,
    parts: { tick: 0, events: 0, frame: 0, ui: 0, rest: 0, view: 0, frames: 0 } };
  window.busgamePerf = perf;
  const keep = (list, v) => { list.push(v); if (list.length > 6000) list.splice(0, 1000); };
  view.onDrawn = (ms, report) => {
    if (perf.firstFrame === null || !report.drawn) return;
    keep(perf.viewWork, ms);
    keep(perf.viewDraws, [report.drawCalls, report.triangles]);
  };
  view.ready.then(() => { perf.viewReady = view.readyAt; });
  // A first start measures its first menu frames and picks the render quality (not for a replay, which
  // starts in a level; never once the player or the address chose). It waits for the view to say which
  // GPU it has.
  let probe = null;
  if (replay === null && quality.wantsMeasure()) {
    perf.probe = { state: 'measuring', hints: null };
    view.ready.then((gpu) => {
      probe = new QualityProbe(deviceHints(gpu));
      perf.probe = probe.status;
    });
  } else perf.probe = { state: 'off', by: quality.source() };

  // For the page benchmark: the frame's export and read and the UI update timed n times in a row on the
  // frame standing (no game step between), so the page timer's coarse ticks average out.
  perf.repeat = (n) => {
    let t = performance.now();
    for (let i = 0; i < n; i++) frames.next();
    const read = (performance.now() - t) / n;
    t = performance.now();
    for (let i = 0; i < n; i++) {
      if (frame.uiVersion !== uiShown) ui.render(frame);
      hud.render(frame, ui);
    }
    return { read, ui: (performance.now() - t) / n };
  };

  // The game's recent log lines, for tests and the curious.
  const log = [];
  window.busgameLog = () => log.slice();

  let last = performance.now();
  let running = true;
  // One frame; a failure in the page's own code is logged and the next frame goes on (the game never
  // stops on a failure).
  const step = (now) => {
    if (!running) return;
    try {
      frameStep(now);
    } catch (e) {
      console.error('frame failed:', e);
    }
    if (running) requestAnimationFrame(step);
  };
  const frameStep = (now) => {
    const started = performance.now();
    const gap = now - last;
    if (perf.firstFrame !== null) keep(perf.gaps, gap);
    const dt = Math.min(Math.max((now - last) / 1000, 0), 0.25);
    last = now;
    controls.update(frame, dt);
    const t0 = performance.now();
    session.tick(dt);
    const t1 = performance.now();
    for (const line of session.takeEvents().split('\n')) {
      if (!line) continue;
      replays.keep(line);
      const e = JSON.parse(line);
      askToKeep(e);
      if (e.kind === 'sound') sound.play(e.object);
      else if (e.kind === 'url') notice(`Would open ${e.url}`);
      else if (e.kind === 'log') {
        keep(log, e.text);
        if (e.level === 'error') console.warn(e.text);
      }
    }
    const t1b = performance.now();
    frame = frames.next(view.wantsWhole());
    const t2 = performance.now();
    // The DOM of the scene's UI is touched only when the UI changed.
    if (frame.uiVersion !== uiShown) {
      ui.render(frame);
      uiShown = frame.uiVersion;
    }
    hud.render(frame, ui);
    const tUi = performance.now();
    controls.render(frame, ui);
    ads.render(frame);
    sound.update(frame, dt);
    ghost?.update(frame);
    ghost?.render(frame, ui);
    replays.render(ui);
    shell.update(frame);
    driveHud.render(frame, view, dt);
    const t3 = performance.now();
    if (perf.firstFrame === null) performance.mark('busgame:render');
    view.render(frame, dt);
    const t4 = performance.now();
    const parts = perf.parts;
    parts.tick += t1 - t0; parts.events += t1b - t1; parts.frame += t2 - t1b; parts.ui += tUi - t2; parts.rest += t3 - tUi;
    parts.view += t4 - t3; parts.frames++;
    const ended = performance.now();
    if (perf.firstFrame === null) perf.firstFrame = ended;
    else {
      keep(perf.work, ended - started);
      keep(perf.split, [t0 - started, t1 - t0, t1b - t1, t2 - t1b, tUi - t2, t3 - tUi, t4 - t3]);
    }
    // The probe weighs the whole frame: the view's last one too where it draws off this thread.
    if (probe) probe = measure(probe, now, gap, ended - started + (view.where === 'worker' ? view.viewMs : 0), frame);
    if (session.quitRequested()) {
      running = false;
      sound.setHidden(true);
      document.body.classList.add('quit');
      notice('Thanks for playing. Reload the page to play again.', 0);
    }
  };
  // The probe's frames: the main menu's (the splash before it draws next to nothing), on a visible page.
  // Its pick goes in use once, between two frames.
  const measure = (p, now, gap, work, shown) => {
    const pick = p.frame(now, gap, work, shown.scene === 'MainMenu' && !background());
    perf.probe = p.status;
    if (!pick) return p;
    p.status.taken = quality.setMeasured(pick.name);
    return null;
  };
  requestAnimationFrame(step);
}
