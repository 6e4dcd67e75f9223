// The result card: runs the engine on a piece of text and shows what it means. One component serves
// the floating card window, the welcome page's in-page floater and the popup's converter; it lives in
// its own shadow tree so that no host page's styles can reach it.
import { parse } from '../engine/parse.js';
import { cityName, localZone } from '../engine/zones.js';
import { copyRows, inZone, relative } from '../engine/format.js';
import { parseOptions, resolveZone } from './settings-model.js';
import { cardNotes, furtherZones, kindLine, listedRows, mainRowIds, monthDay, zoneShort } from './card-model.js';
import { copyText, esc } from './dom.js';
import { ICONS, icon, tokensCss } from './ui-css.js';
import { CARD_CSS } from './card-css.js';
import { PICKER_CSS, mountPicker } from './picker.js';

const COPIED_MS = 1400;


export class Card {
  constructor({ settings, mode = 'float', onClose, onSettings, onSettingsChange } = {}) {
    this.settings = settings;
    this.mode = mode === 'bare' ? 'bare' : 'float';
    this.onClose = onClose;
    this.onSettings = onSettings;
    this.onSettingsChange = onSettingsChange;

    this.text = '';
    this.ns = null; // the instant shown as "now", when the owner asked for one instead of a parse
    this.result = null;
    this.ci = null;
    this.sourceZone = null;
    this.displayZone = null;
    this.picker = null;
    this.copied = null;
    this.copyTimer = null;
    this.rowValues = {};
    this.shown = false;

    this.host = document.createElement('orlimo-card');
    this.host.setAttribute('data-mode', this.mode);
    this.root = this.host.attachShadow({ mode: 'open' });
    const style = document.createElement('style');
    style.textContent = tokensCss(':host') + CARD_CSS + PICKER_CSS;
    this.el = document.createElement('div');
    this.el.className = 'card';
    this.el.setAttribute('role', 'dialog');
    this.el.setAttribute('aria-label', 'Orlimo');
    this.root.append(style, this.el);

    this.root.addEventListener('click', (e) => this.onClick(e));
    this.root.addEventListener('keydown', (e) => this.onKey(e));
    this.applyTheme();
  }

  /** The reading on display, or null. */
  get candidate() {
    return this.result ? this.result.candidates[this.ci] || null : null;
  }

  /**
   * Shows `text` and answers its `ParseResult` (null when nothing was understood). `keep` keeps the
   * reading, the chosen zones and the open picker; `ns` shows that instant as "now" instead of parsing.
   */
  show(text, { keep = false, ns = null } = {}) {
    this.text = text == null ? '' : String(text);
    this.ns = ns == null ? null : BigInt(ns);
    if (!keep) {
      // The card window is hidden, never closed, so the container would play its entrance only once;
      // a fresh container plays it for every new text.
      if (this.mode === 'float') {
        const fresh = this.el.cloneNode(false);
        this.el.replaceWith(fresh);
        this.el = fresh;
      }
      this.sourceZone = null;
      this.displayZone = null;
      this.ci = null;
      this.picker = null;
      this.clearCopied();
    }
    if (this.ns !== null) {
      const now = { id: 'now', short: 'now', label: 'Now', ns: this.ns, zone: null, precision: 'ms', notes: [], confident: true };
      this.result = { text: this.text, candidates: [now], primary: 0 };
    } else {
      this.result = parse(this.text, parseOptions(this.settings, this.sourceZone));
    }
    if (this.result && (this.ci === null || this.ci >= this.result.candidates.length)) this.ci = this.result.primary;
    this.shown = true;
    this.render();
    return this.result;
  }

  /** Takes a new settings record; the text is read again only when the reading depends on the change. */
  setSettings(settings) {
    const prev = this.settings || {};
    this.settings = settings;
    this.applyTheme();
    if (!this.shown) return;
    const reread = ['zone', 'numberUnit', 'dateOrder'].some((k) => prev[k] !== settings[k]);
    if (reread) this.show(this.text, { keep: true, ns: this.ns });
    else this.render();
  }

  applyTheme() {
    const theme = this.settings && this.settings.theme;
    if (theme === 'light' || theme === 'dark') this.host.setAttribute('data-theme', theme);
    else this.host.removeAttribute('data-theme');
  }

  /** Redraws from the state. */
  render() {
    if (!this.shown) return;
    // Every rendering replaces the markup; keep keyboard focus on the same control when it survives.
    const focused = this.root.activeElement;
    const focusKey = focused && focused.dataset && focused.dataset.act ? focusSelector(focused) : null;

    const r = this.result;
    if (!r) {
      this.rowValues = {};
      this.el.innerHTML = this.header(this.text, 'Not a time we recognise') + EMPTY;
    } else if (this.picker) {
      this.el.innerHTML = this.header(r.found || this.text, kindLine(r, this.candidate)) + this.pickerBody();
      this.mountPicker();
    } else {
      this.el.innerHTML = this.header(r.found || this.text, kindLine(r, this.candidate)) + this.resultBody();
    }

    if (focusKey) {
      const again = this.root.querySelector(focusKey);
      if (again) again.focus({ preventScroll: true });
    }
  }

  header(srcText, kind) {
    const r = this.result;
    if (r && r.candidates[0].id === 'now') return '';
    const logo = this.mode === 'float' ? `<span class="logo">${icon(20, 'etcard')}</span>` : '';
    const settings = this.onSettings
      ? `<button type="button" class="ib" data-act="settings" title="Settings" aria-label="Settings">${ICONS.gear}</button>`
      : '';
    const close = this.onClose
      ? `<button type="button" class="ib" data-act="close" title="Close (Esc)" aria-label="Close">${ICONS.close}</button>`
      : '';
    return (
      `<header class="hd">${logo}<div class="src">` +
      `<div class="src-text" title="${esc(this.text)}">${esc(srcText)}</div>` +
      `<div class="src-kind">${esc(kind)}</div></div>${settings}${close}</header>`
    );
  }

  pickerBody() {
    const title = this.picker === 'source' ? 'Read the text as' : 'Show in';
    return (
      '<div class="body"><div class="pk-head">' +
      `<button type="button" class="ib" data-act="picker-cancel" title="Back" aria-label="Back">${ICONS.back}</button>` +
      `<span class="pk-title">${title}</span></div><div class="pk"></div></div>`
    );
  }

  mountPicker() {
    const c = this.candidate;
    const home = resolveZone(this.settings);
    const source = this.picker === 'source';
    const current = source
      ? (c.zone && c.zone.kind === 'assumed' ? c.zone.id : this.sourceZone || home)
      : this.displayZone || home;
    mountPicker(this.el.querySelector('.pk'), {
      ns: c.ns,
      current,
      auto: false,
      hour12: this.settings.hour12,
      onPick: (zone) => (source ? this.pickSource(zone) : this.pickDisplay(zone)),
      onCancel: () => {
        this.picker = null;
        this.render();
      },
    });
  }

  pickSource(zone) {
    this.picker = null;
    this.sourceZone = zone;
    this.show(this.text, { keep: true, ns: this.ns });
  }

  pickDisplay(zone) {
    this.picker = null;
    this.displayZone = zone === resolveZone(this.settings) ? null : zone;
    this.render();
  }

  resultBody() {
    const r = this.result;
    const c = this.candidate;
    const s = this.settings;
    const hour12 = s.hour12;
    const home = resolveZone(s);
    const dz = this.displayZone || home;
    const d = inZone(c.ns, dz, { hour12 });
    let out = '<div class="body">';

    if (r.candidates.length > 1) {
      out += '<div class="readas"><span class="lbl">Read as</span><div class="seg" role="group" aria-label="Read as">';
      r.candidates.forEach((k, i) => {
        out += `<button type="button" data-act="cand" data-i="${i}" title="${esc(k.label)}" aria-pressed="${i === this.ci}">${esc(k.short)}</button>`;
      });
      out += '</div></div>';
    }

    if (c.zone && c.zone.kind === 'assumed') {
      out +=
        '<div class="assume"><span>No time zone in the text — read as </span>' +
        `<button type="button" class="link" data-act="pick-source">${esc(cityName(c.zone.id))}${ICONS.chevron}</button></div>`;
    }

    // "UTC UTC" says nothing twice: the chip names UTC once.
    const city = cityName(dz);
    const off = zoneShort(d);
    const chipOff = off === city ? '' : ` <span class="off">${esc(off)}</span>`;
    const mkdef =
      this.displayZone && this.onSettingsChange
        ? '<button type="button" class="link mkdef" data-act="make-default">Make default</button>'
        : '';
    out +=
      '<section class="hero" aria-live="polite">' +
      `<div class="h-date">${esc(d.dateFull)}</div>` +
      `<div class="h-time">${esc(d.time)}<span class="h-frac">${esc(d.frac)}</span>` +
      (hour12 ? `<span class="h-ampm">${esc(d.ampm)}</span>` : '') +
      '</div><div class="h-meta">' +
      `<button type="button" class="zchip" data-act="pick-display" title="Change time zone">${esc(city)}${chipOff}${ICONS.chevron}</button>` +
      `<span class="h-rel">${esc(relative(c.ns))}</span>${mkdef}</div></section>`;

    out += this.zonesSection(c, d, dz, home);
    out += this.rowsSection(c, d);

    const notes = cardNotes(r, c);
    if (notes.length) {
      out += '<div class="notes">';
      for (const n of notes) out += `<p>${ICONS.warn}<span>${esc(n)}</span></p>`;
      out += '</div>';
    }
    return out + '</div>';
  }

  zonesSection(c, d, dz, home) {
    const list = furtherZones(this.settings.extraZones, dz, home, localZone());
    if (!list.length) return '';
    let out = '<section class="zones">';
    for (const { zone: z, tag } of list) {
      const v = inZone(c.ns, z, { hour12: this.settings.hour12 });
      const day = v.dayKey !== d.dayKey ? `<span class="zr-day">${esc(monthDay(v))}</span>` : '';
      out +=
        `<button type="button" class="zr" data-act="zone" data-zone="${esc(z)}" title="Show in ${esc(z)}">` +
        `<span class="zr-city">${esc(cityName(z))}${tag ? `<small>${tag}</small>` : ''}</span>` +
        `<span class="zr-time">${day}${esc(v.time)}${this.settings.hour12 ? ` ${esc(v.ampm)}` : ''}</span>` +
        `<span class="zr-off">${esc(zoneShort(v))}</span></button>`;
    }
    return out + '</section>';
  }

  rowsSection(c, d) {
    const all = listedRows(copyRows(c.ns, d));
    const main = mainRowIds(c);
    const expanded = this.settings.moreFormats;
    this.rowValues = Object.fromEntries(all.map((row) => [row.id, row.value]));
    let out = '<section class="rows">';
    for (const row of all) {
      if (!expanded && !main.includes(row.id)) continue;
      const copied = this.copied === row.id;
      out +=
        `<button type="button" class="row" data-act="copy" data-id="${esc(row.id)}"${copied ? ' data-copied' : ''}>` +
        `<span class="r-k" title="${esc(row.label)}">${esc(row.label)}</span>` +
        `<span class="r-v">${esc(row.value)}</span>` +
        `<span class="r-c">${copied ? `${ICONS.check} Copied` : 'Copy'}</span></button>`;
    }
    const hidden = all.filter((row) => !main.includes(row.id)).length;
    if (hidden) {
      out +=
        `<button type="button" class="more" data-act="more" aria-expanded="${expanded}">` +
        `${expanded ? 'Fewer formats' : `${hidden} more formats`}${ICONS.chevron}</button>`;
    }
    return out + '</section>';
  }

  async copy(id) {
    const value = this.rowValues[id];
    if (value === undefined) return;
    let ok;
    try {
      ok = await copyText(value, this.root);
    } catch {
      ok = false;
    }
    if (!ok) return;
    this.clearCopied();
    this.copied = id;
    this.copyTimer = setTimeout(() => {
      this.copyTimer = null;
      this.copied = null;
      this.render();
    }, COPIED_MS);
    this.render();
  }

  clearCopied() {
    clearTimeout(this.copyTimer);
    this.copyTimer = null;
    this.copied = null;
  }

  onClick(e) {
    const el = e.target instanceof Element ? e.target.closest('[data-act]') : null;
    if (!el || !this.root.contains(el)) return;
    const act = ACTIONS[el.dataset.act];
    if (act) act(this, el);
  }

  onKey(e) {
    if (e.key !== 'Escape') return;
    // The picker's search field stops its own Escape; one that gets here with a picker open came
    // from another control of the picker view, and still only closes the picker.
    if (this.picker) {
      e.stopPropagation();
      this.picker = null;
      this.render();
    } else if (this.onClose) {
      this.onClose();
    }
  }
}

const EMPTY =
  '<div class="body"><p class="empty"><b>Nothing to convert</b>' +
  'Try a Unix timestamp (s, ms, µs, ns), an ISO 8601 or RFC 2822 date, a log time like ' +
  '<code>05/Nov/2024:08:00:00 +0000</code>, or a date such as 2024年11月5日 16:00.</p></div>';

const ACTIONS = {
  close: (card) => card.onClose && card.onClose(),
  settings: (card) => card.onSettings && card.onSettings(),
  cand: (card, el) => {
    card.ci = Number(el.dataset.i);
    card.render();
  },
  'pick-display': (card) => {
    card.picker = 'display';
    card.render();
  },
  'pick-source': (card) => {
    card.picker = 'source';
    card.render();
  },
  'picker-cancel': (card) => {
    card.picker = null;
    card.render();
  },
  zone: (card, el) => card.pickDisplay(el.dataset.zone),
  'make-default': (card) => {
    if (!card.onSettingsChange || !card.displayZone) return;
    const zone = card.displayZone;
    card.onSettingsChange({ zone });
    // The owner's setSettings has redrawn with the new default; the explicit choice is now that default.
    card.displayZone = null;
    card.render();
  },
  more: (card) => {
    const moreFormats = !card.settings.moreFormats;
    if (card.onSettingsChange) card.onSettingsChange({ moreFormats });
    else {
      card.settings = { ...card.settings, moreFormats };
      card.render();
    }
  },
  copy: (card, el) => card.copy(el.dataset.id),
};

// A selector that finds the same control in the next rendering.
function focusSelector(el) {
  const act = CSS.escape(el.dataset.act);
  for (const key of ['i', 'id', 'zone']) {
    if (el.dataset[key] !== undefined) return `[data-act="${act}"][data-${key}="${CSS.escape(el.dataset[key])}"]`;
  }
  return `[data-act="${act}"]`;
}
