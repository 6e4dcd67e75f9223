// The pill, and the in-page floater: the whole select-to-card road inside one of the program's own
// pages, placed by the page itself in document coordinates.
import { isConfident } from '../engine/parse.js';
import { Card } from './card.js';
import { cleanSettings } from './settings-model.js';
import { icon, tokensCss } from './ui-css.js';

/** Longest selection, after trimming, that the floater looks at. */
export const MAX_SELECTION = 300;
/** CSS pixels between the selection and the card, and the least distance from the page's edges. */
export const GAP = 8;

// The pill's corner sits this far right of the selection's end and above its top.
const PILL_DX = 4;
const PILL_DY = 32;

const HIDDEN = 'position:absolute;z-index:2147483647;top:0;left:0;display:none';

const PILL_CSS =
  'button{display:grid;place-items:center;width:28px;height:28px;padding:0;margin:0;' +
  'border:1px solid var(--fw-separator);border-radius:9px;background:var(--fw-surface-raised);' +
  'box-shadow:var(--fw-shadow-card);cursor:pointer;' +
  'animation:in var(--fw-dur-fast) var(--fw-ease-emphasized)}' +
  'button:hover{border-color:var(--fw-accent)}' +
  'button:focus-visible{outline:2px solid var(--fw-focus);outline-offset:1px}' +
  'svg{display:block}' +
  '@keyframes in{from{opacity:0;transform:scale(.8)}}';

/** The pill: a small button with the app icon; a click on it calls `onClick` and goes no further. */
export function createPill(onClick) {
  const el = document.createElement('orlimo-pill');
  const root = el.attachShadow({ mode: 'open' });
  root.innerHTML =
    `<style>${tokensCss(':host')}:host{all:initial}${PILL_CSS}</style>` +
    `<button type="button" title="Convert with Orlimo" aria-label="Convert with Orlimo">${icon(18, 'etpill')}</button>`;
  root.querySelector('button').addEventListener('click', (e) => {
    e.stopPropagation();
    onClick();
  });
  return el;
}

/** Inside an input, a textarea or an element made editable with `contenteditable` ("" or "true"). */
export function isEditable(node) {
  let el = node && node.nodeType === Node.ELEMENT_NODE ? node : node && node.parentElement;
  for (; el; el = el.parentElement) {
    const tag = el.localName;
    if (tag === 'input' || tag === 'textarea') return true;
    const ce = el.getAttribute('contenteditable');
    if (ce !== null && (ce === '' || ce.toLowerCase() === 'true')) return true;
  }
  return false;
}

// The node where the range starts: the child at the start offset when the container is an element.
function startNode(range) {
  const c = range.startContainer;
  if (c.nodeType === Node.ELEMENT_NODE) return c.childNodes[range.startOffset] || c;
  return c;
}

function rangeBox(range) {
  const rects = range.getClientRects();
  const first = rects.length ? rects[0] : range.getBoundingClientRect();
  const last = rects.length ? rects[rects.length - 1] : first;
  if (!last.width && !last.height && !last.left && !last.top) return null;
  return { left: first.left, top: first.top, right: last.right, bottom: last.bottom };
}

function composedBox(sel, roots) {
  if (!roots.length || typeof sel.getComposedRanges !== 'function') return null;
  try {
    let ranges;
    try {
      ranges = sel.getComposedRanges({ shadowRoots: roots });
    } catch {
      ranges = sel.getComposedRanges(...roots); // the older form of the same call
    }
    const sr = ranges && ranges[0];
    if (!sr || sr.collapsed) return null;
    const r = document.createRange();
    r.setStart(sr.startContainer, sr.startOffset);
    r.setEnd(sr.endContainer, sr.endOffset);
    return rangeBox(r);
  } catch {
    return null;
  }
}

function elementBox(range) {
  let el = startNode(range);
  if (el && el.nodeType !== Node.ELEMENT_NODE) el = el.parentElement;
  if (!el) return null;
  const r = el.getBoundingClientRect();
  if (!r.width && !r.height && !r.left && !r.top) return null;
  if (r.width >= window.innerWidth * 0.8 || r.height >= 200) return null;
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
}

/**
 * The selection's rectangle in viewport coordinates. The range's own rectangles first; then, for a
 * selection inside shadow trees, the composed range; then the element where it starts (a selection in
 * a text field has no rectangles of its own); then the point where the mouse came up.
 */
export function selectionBox(sel, range, roots = [], point = null) {
  return (
    rangeBox(range) ||
    composedBox(sel, roots) ||
    elementBox(range) ||
    (point ? { left: point.x, right: point.x, top: point.y - 18, bottom: point.y + 4 } : null) || {
      left: GAP,
      top: GAP,
      right: GAP,
      bottom: GAP,
    }
  );
}

export class Floater {
  constructor({ getSettings, onSettingsChange, onOpenSettings, scope = null } = {}) {
    this.getSettings = getSettings;
    this.scope = scope;
    this.card = new Card({
      settings: cleanSettings(getSettings()),
      mode: 'float',
      onClose: () => this.hide(),
      onSettings: onOpenSettings,
      onSettingsChange,
    });
    this.pill = createPill(() => this.pillClick());
    this.card.host.style.cssText = HIDDEN;
    this.pill.style.cssText = HIDDEN;
    this.pending = null;
    this.cardBox = null; // the selection box of the card on show, in document coordinates
    this.lastPoint = null;
    this.lastRoots = [];
    // The card grows after it opened ("4 more formats", a zone picker): placed again from the same box,
    // it stays inside the window instead of running past its bottom.
    this.resizes = typeof ResizeObserver === 'function'
      ? new ResizeObserver(() => {
        if (this.cardBox && this.card.host.style.display !== 'none') this.place(this.card.host, this.shownBox(), false);
      })
      : null;

    this.onDown = (e) => {
      if (!this.ours(e)) this.hide();
    };
    this.onUp = (e) => {
      if (this.ours(e) || e.button !== 0) return;
      const alt = e.altKey;
      this.lastPoint = { x: e.clientX, y: e.clientY };
      this.lastRoots = e.composedPath().filter((n) => n instanceof ShadowRoot);
      // The page updates its selection after this event; read it on the next turn.
      setTimeout(() => this.fromSelection({ alt }), 0);
    };
    this.onKey = (e) => {
      // Inside the card, Escape is the card's: it closes an open zone picker first, then the card.
      if (e.key === 'Escape' && !e.composedPath().includes(this.card.host)) this.hide();
    };
  }

  ours(e) {
    const path = e.composedPath();
    return path.includes(this.card.host) || path.includes(this.pill);
  }

  /** Puts the card and the pill into the page and starts watching the mouse; returns the floater. */
  attach() {
    const root = document.documentElement;
    root.append(this.card.host, this.pill);
    document.addEventListener('mousedown', this.onDown, true);
    document.addEventListener('mouseup', this.onUp, true);
    document.addEventListener('keydown', this.onKey, true);
    this.resizes?.observe(this.card.host);
    return this;
  }

  detach() {
    document.removeEventListener('mousedown', this.onDown, true);
    document.removeEventListener('mouseup', this.onUp, true);
    document.removeEventListener('keydown', this.onKey, true);
    this.resizes?.disconnect();
    this.card.host.remove();
    this.pill.remove();
  }

  /** Hands a settings record to the card; the owner calls it after every change it accepts. */
  setSettings(s) {
    this.card.setSettings(s);
  }

  /**
   * Reads the page's selection and shows the pill or the card; answers whether it showed something by
   * the normal rules (a forced showing of unreadable text shows the card but answers false).
   */
  fromSelection({ alt = false, force = false } = {}) {
    const sel = document.getSelection();
    if (!sel) return false;
    const text = sel.toString().trim();
    if (!text || text.length > MAX_SELECTION || sel.rangeCount === 0) return false;
    const range = sel.getRangeAt(0);
    if (this.scope && !this.scope.contains(range.commonAncestorContainer)) return false;
    const box = selectionBox(sel, range, this.lastRoots || [], this.lastPoint);

    const settings = cleanSettings(this.getSettings());
    if (!force) {
      // A selection in a text field reports its range at the field's parent: look at the start node too.
      if (isEditable(range.commonAncestorContainer) || isEditable(startNode(range))) return false;
      if (settings.trigger === 'modifier' && !alt) return false;
    }

    const probe = this.card.show(text);
    if (!probe || (!force && !isConfident(probe))) {
      if (force) this.openCard(text, box);
      else this.hide(); // the card now holds this text; never leave it up for another selection
      return false;
    }
    if (settings.trigger === 'button' && !force) {
      this.pending = { text, box };
      this.card.host.style.display = 'none';
      this.place(this.pill, { left: box.right + PILL_DX, top: box.top - PILL_DY }, true);
      return true;
    }
    this.openCard(text, box);
    return true;
  }

  /** `fromSelection` forced: for a shortcut or a menu command. */
  showSelection() {
    return this.fromSelection({ force: true });
  }

  hide() {
    this.card.host.style.display = 'none';
    this.pill.style.display = 'none';
    this.pending = null;
    this.cardBox = null;
  }

  // The box of the card on show, in viewport coordinates as they are now.
  shownBox() {
    const b = this.cardBox;
    return { left: b.left - window.scrollX, right: b.right - window.scrollX, top: b.top - window.scrollY, bottom: b.bottom - window.scrollY };
  }

  pillClick() {
    this.pill.style.display = 'none';
    const p = this.pending;
    if (p) this.openCard(p.text, p.box);
  }

  openCard(text, box) {
    this.pill.style.display = 'none';
    this.pending = null;
    this.cardBox = { left: box.left + window.scrollX, right: box.right + window.scrollX, top: box.top + window.scrollY, bottom: box.bottom + window.scrollY };
    this.card.show(text);
    this.place(this.card.host, box, false);
  }

  // `exact` puts the element's corner on the box's corner (the pill); otherwise it goes below the box,
  // or above it when it would reach past the bottom and fits there, or else as low as the window lets
  // it (over the selection, which beats a card cut off at the window's bottom).
  place(el, box, exact) {
    el.style.visibility = 'hidden';
    el.style.display = 'block';
    const { width: w, height: h } = el.getBoundingClientRect();
    const vw = document.documentElement.clientWidth;
    const vh = window.innerHeight;
    let left = box.left;
    let top = exact ? box.top : box.bottom + GAP;
    if (!exact && top + h > vh - GAP) top = box.top - GAP - h > GAP ? box.top - GAP - h : vh - GAP - h;
    left = Math.max(GAP, Math.min(left, vw - w - GAP));
    top = Math.max(GAP, top);
    el.style.left = `${left + window.scrollX}px`;
    el.style.top = `${top + window.scrollY}px`;
    el.style.visibility = '';
  }
}
