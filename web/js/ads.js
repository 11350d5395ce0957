// The simulated ads on screen: banners as boxes in their corners at their sizes, and a full-screen ad as
// an overlay that takes all input, with its close control (and the reward on a rewarded ad).
const SIZES = { '320x50': [320, 50], '300x250': [300, 250] };

export class Ads {
  constructor(root, session, sound) {
    this.root = root;
    this.session = session;
    this.banners = new Map();
    this.overlay = document.createElement('div');
    this.overlay.className = 'ad-overlay';
    this.overlay.hidden = true;
    this.overlay.innerHTML = `<div class="ad-card"><div class="ad-tag">Ad</div><div class="ad-title"></div>
      <button type="button" class="ad-reward" data-ad-reward>Watch to the end: claim reward</button>
      <button type="button" class="ad-close" data-ad-close aria-label="Close ad">✕</button></div>`;
    this.overlay.querySelector('[data-ad-close]').addEventListener('click', () => { sound.unlock(); session.adClose(); });
    this.overlay.querySelector('[data-ad-reward]').addEventListener('click', () => {
      sound.unlock();
      session.adReward();
      this.rewarded = true;
    });
    root.appendChild(this.overlay);
  }

  render(frame) {
    const seen = new Set();
    // Banners are covered by a full-screen ad, as on a phone.
    for (const b of frame.adOnScreen ? [] : frame.banners) {
      seen.add(b.id);
      let el = this.banners.get(b.id);
      if (!el) {
        el = document.createElement('div');
        el.className = `ad-banner ${b.position}`;
        el.dataset.adBanner = b.size;
        const [w, h] = SIZES[b.size] || [320, 50];
        el.style.width = `${w}px`;
        el.style.height = `${h}px`;
        el.textContent = `Ad ${b.size}`;
        this.root.appendChild(el);
        this.banners.set(b.id, el);
      }
    }
    for (const [id, el] of this.banners) if (!seen.has(id)) { el.remove(); this.banners.delete(id); }

    const format = frame.adOnScreen;
    if (this.overlay.hidden !== !format) this.overlay.hidden = !format;
    if (format !== this.format) {
      this.format = format;
      this.rewarded = false;
      const titles = { interstitial: 'A full-screen ad', rewarded: 'A rewarded ad', appOpen: 'Welcome back (app-open ad)' };
      this.overlay.querySelector('.ad-title').textContent = titles[format] || '';
      this.overlay.dataset.format = format || '';
    }
    const reward = this.overlay.querySelector('[data-ad-reward]');
    const hidden = format !== 'rewarded' || this.rewarded;
    if (reward.hidden !== hidden) reward.hidden = hidden;
  }
}
