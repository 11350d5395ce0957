// The scene's UI as HTML over the view: one element per UI object of the scene, keyed by its `show`
// path, updated in place each frame (so a finger on a button is never pulled from under it).

export class Ui {
  constructor(root, onTap) {
    this.root = root;
    this.nodes = new Map();
    root.addEventListener('click', (e) => {
      const el = e.target.closest('[data-op]');
      if (el && root.contains(el)) onTap(el.dataset.path, el);
    });
  }

  /** Brings the HTML in line with the frame's UI tree. */
  render(frame) {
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
      el.setAttribute('aria-disabled', node.ok ? 'false' : 'true');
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

