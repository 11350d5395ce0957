// The scene's UI as HTML over the view: one element per UI object of the scene, keyed by its `show`
// path, updated in place each frame (so a finger on a button is never pulled from under it).

// Elements of the scene's UI looked up once per change of it: its HTML changes only in Ui.render, so a
// selector's answer holds until the next render (a frame's many per-frame lookups cost a map read).
export class SceneQueries {
  constructor(root) {
    this.root = root;
    this.answers = new Map();
  }

  /** The first element under the root that matches `selector`, or null. */
  one(selector) {
    let el = this.answers.get(selector);
    if (el === undefined) {
      el = this.root.querySelector(selector);
      this.answers.set(selector, el);
    }
    return el;
  }

  /** Drops every answer: the scene's HTML changed. */
  forget() {
    this.answers.clear();
  }
}

export class Ui {
  constructor(root, onTap) {
    this.root = root;
    this.queries = new SceneQueries(root);
    this.nodes = new Map();
    this.listeners = [];
    this.tapped = new Map();  // operation -> path of the button of it the player tapped last, while pressable
    const given = onTap;
    onTap = (path, el) => {
      if (!el.classList.contains('unavailable')) this.tapped.set(el.dataset.op, path);
      given(path, el);
      for (const fn of this.listeners) fn(el);
    };
    // A tap is a finger put down on a button and lifted on it. Pointer events rather than the click
    // alone: a phone makes no click for a tap while another finger is down (the thumb on the gas).
    this.downs = new Map();  // pointerId -> button
    this.pointerTap = null;  // when a pointer last tapped a button: the click that may follow is that tap
    const buttonAt = (target) => {
      const el = target?.closest?.('[data-op]');
      return el && root.contains(el) ? el : null;
    };
    root.addEventListener('pointerdown', (e) => {
      const el = buttonAt(e.target);
      if (el) this.downs.set(e.pointerId, el);
    });
    window.addEventListener('pointerup', (e) => {
      const el = this.downs.get(e.pointerId);
      this.downs.delete(e.pointerId);
      if (!el?.isConnected || !el.contains(document.elementFromPoint(e.clientX, e.clientY))) return;
      this.pointerTap = { at: performance.now() };
      onTap(el.dataset.path, el);
    }, true);
    window.addEventListener('pointercancel', (e) => this.downs.delete(e.pointerId), true);
    // A click is only for what no pointer tapped (a key on a focused button, a script). The click after
    // a finger's tap is hit-tested later, when the tap may already have put another button there.
    root.addEventListener('click', (e) => {
      const el = buttonAt(e.target);
      if (!el) return;
      const afterTap = this.pointerTap !== null && performance.now() - this.pointerTap.at < 800;
      this.pointerTap = null;
      if (e.pointerType || afterTap) return;
      onTap(el.dataset.path, el);
    });
  }

  /** Brings the HTML in line with the frame's UI tree. */
  render(frame) {
    this.queries.forget();
    const seen = new Set();
    this.syncChildren(this.root, frame.ui, seen, frame);
    for (const [path, el] of this.nodes) {
      if (!seen.has(path)) {
        el.remove();
        this.nodes.delete(path);
      }
    }
    this.root.dataset.scene = frame.inLevel ? 'GamePlay' : frame.scene;
  }

  /** Calls fn(button element) after each tap of a scene button. */
  listen(fn) { this.listeners.push(fn); }

  /** The element of a scene object by its path, if shown. */
  element(path) { return this.nodes.get(path); }

  syncChildren(parent, list, seen, frame) {
    let index = 0;
    for (const node of list) {
      const el = this.sync(node, seen, frame);
      const at = parent.children[index];
      if (at !== el) parent.insertBefore(el, at || null);
      index++;
    }
    // Elements of the page's own (labels, earned coins) sit after the scene's children.
    while (parent.children.length > index) {
      const extra = parent.children[index];
      if (extra.dataset.path !== undefined && !seen.has(extra.dataset.path)) extra.remove();
      else index++;
    }
  }

  sync(node, seen, frame) {
    seen.add(node.p);
    const isButton = node.op !== undefined;
    let el = this.nodes.get(node.p);
    if (el && (el.tagName === 'BUTTON') !== isButton) {
      el.remove();
      el = undefined;
    }
    if (!el) {
      el = document.createElement(isButton ? 'button' : 'div');
      el.dataset.path = node.p;
      el.dataset.name = node.n;
      if (isButton) {
        el.type = 'button';
        el.dataset.op = node.op;
        el.dataset.arg = node.arg === null || node.arg === undefined ? '' : String(node.arg);
      }
      this.nodes.set(node.p, el);
    }
    el.classList.toggle('button', isButton);
    el.classList.toggle('text', node.t !== undefined);
    el.classList.toggle('locked', !!node.locked);
    if (isButton) {
      el.classList.toggle('unavailable', !node.ok);
      // Under a full-screen menu: not pressable, and shown so.
      el.classList.toggle('covered', !!node.covered);
      el.setAttribute('aria-disabled', node.ok && !node.covered ? 'false' : 'true');
      // A level button says its level's night and rain, which the level tables fix.
      if (node.arg !== null && node.arg !== undefined) {
        el.dataset.night = node.night ? '1' : '0';
        el.dataset.rain = node.rain ? '1' : '0';
      }
    }
    if (node.img === false) el.classList.add('image-off');
    else el.classList.remove('image-off');

    const children = node.c || [];
    if (node.t !== undefined && children.length === 0) {
      if (el.textContent !== node.t) el.textContent = node.t;
      return el;
    }
    this.syncChildren(el, children, seen, frame);
    if (isButton) this.label(el, node);
    return el;
  }

  // A button without a text of its own says the game's caption for its operation (the view's one table).
  label(el, node) {
    let label = el.querySelector(':scope > .label');
    const wanted = node.cap ?? '';
    if (!wanted) {
      label?.remove();
      return;
    }
    if (!label) {
      label = document.createElement('span');
      label.className = 'label';
      el.appendChild(label);
    }
    if (label.textContent !== wanted) label.textContent = wanted;
  }
}

