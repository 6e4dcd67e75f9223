// The zone picker: a search field over a list of zones, each row with the wall-clock time of one instant in
// that zone. The engine searches and ranks; the picker renders, navigates and reports the choice.
import { searchZones, localZone, cityName, offsetSeconds, gmtLabel } from '../engine/zones.js';
import { inZone, toMs } from '../engine/format.js';
import { NS_PER_MS } from '../engine/units.js';
import { esc } from './dom.js';

const SEARCH_ICON = '<svg width="14" height="14" viewBox="0 0 16 16" fill="none" stroke="currentColor" ' +
  'stroke-width="1.6" stroke-linecap="round" aria-hidden="true"><circle cx="7" cy="7" r="4.8"/>' +
  '<path d="M10.6 10.6 14 14"/></svg>';

// "Nov 5, 16:00:00" → "Nov 5, 16:00"; "Nov 5, 4:00:00 PM" → "Nov 5, 4:00 PM".
const dropSeconds = (short) => short.replace(/:\d\d(?= |$)/, '');

function row(zone, body, active, current) {
  return `<li><button type="button" class="et-picker-item" role="option" data-zone="${esc(zone)}"` +
    `${active ? ' data-active' : ''} aria-current="${zone === current}">${body}</button></li>`;
}

function zoneBody(zone, ns, ms, hour12) {
  return `<span class="et-pz-city">${esc(cityName(zone))}</span><span class="et-pz-id">${esc(zone)}</span>` +
    `<span class="et-pz-time">${esc(dropSeconds(inZone(ns, zone, { hour12 }).short))}</span>` +
    `<span class="et-pz-off">${esc(gmtLabel(offsetSeconds(ms, zone)))}</span>`;
}

function autoBody(local, ns, ms, hour12) {
  const view = inZone(ns, local, { hour12 });
  const time = view.time.slice(0, -3) + (hour12 ? ` ${view.ampm}` : '');
  return `<span class="et-pz-city">Auto · ${esc(cityName(local))}</span>` +
    '<span class="et-pz-id">Follows this computer\'s time zone</span>' +
    `<span class="et-pz-time">${esc(time)}</span>` +
    `<span class="et-pz-off">${esc(gmtLabel(offsetSeconds(ms, local)))}</span>`;
}

/**
 * Fills `container` with the picker and focuses its search field on the next turn.
 * opts: ns (instant shown in the rows, BigInt ns; now when absent), current (zone or "auto" to mark),
 * auto (offer "auto" first on a blank search), hour12, onPick(zone), onCancel().
 * Returns { focus }.
 */
export function mountPicker(container, opts = {}) {
  const { current = null, auto = false, hour12 = false, onPick, onCancel } = opts;
  const ns = typeof opts.ns === 'bigint' ? opts.ns : BigInt(Date.now()) * NS_PER_MS;
  const ms = toMs(ns);
  let items = [];
  let active = 0;

  container.innerHTML = '<div class="et-picker"><label class="et-picker-search">' + SEARCH_ICON +
    '<input type="text" placeholder="City, zone, UTC+8, PST, 北京…" aria-label="Search time zones" ' +
    'autocomplete="off" spellcheck="false"></label><ul class="et-picker-list" role="listbox"></ul></div>';
  const root = container.firstElementChild;
  const input = root.querySelector('input');
  const list = root.querySelector('ul');

  function render() {
    const text = input.value;
    let zones = searchZones(text, ms);
    if (auto && text.trim() === '') {
      const local = localZone();
      zones = ['auto', ...zones.filter((z) => z !== local)];
    }
    items = zones.map((zone) => ({
      zone,
      body: zone === 'auto' ? autoBody(localZone(), ns, ms, hour12) : zoneBody(zone, ns, ms, hour12),
    }));
    active = Math.min(active, Math.max(items.length - 1, 0));
    list.innerHTML = items.length
      ? items.map((it, i) => row(it.zone, it.body, i === active, current)).join('')
      : `<li class="et-picker-empty">No time zone matches “${esc(text)}”.</li>`;
  }

  // Moving the highlight needs no new search: only the marked row changes.
  function move(by) {
    const n = items.length || 1;
    active = (((active + by) % n) + n) % n;
    const buttons = list.querySelectorAll('.et-picker-item');
    buttons.forEach((b, i) => b.toggleAttribute('data-active', i === active));
    buttons[active]?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  const KEYS = {
    ArrowDown: () => move(1),
    ArrowUp: () => move(-1),
    Enter: () => { if (items[active]) onPick?.(items[active].zone); },
    Escape: (e) => { e.stopPropagation(); onCancel?.(); },
  };

  input.addEventListener('input', () => { active = 0; render(); });
  input.addEventListener('keydown', (e) => {
    // While an input method is composing (pinyin for 北京), Enter, the arrows and Escape belong to it.
    if (e.isComposing || e.keyCode === 229) return;
    const handle = KEYS[e.key];
    if (!handle) return;
    e.preventDefault();
    handle(e);
  });
  list.addEventListener('click', (e) => {
    const button = e.target.closest?.('[data-zone]');
    if (button && list.contains(button)) onPick?.(button.dataset.zone);
  });

  render();
  const focus = () => input.focus({ preventScroll: true });
  setTimeout(focus, 0);
  return { focus };
}

const P = (name) => `var(--fw-${name})`;

/** The picker's styles; the shared styles and the card's styles both end with them. */
export const PICKER_CSS = [
  '.et-picker{display:flex;flex-direction:column;gap:8px;min-height:0}',
  `.et-picker-search{display:flex;align-items:center;gap:8px;padding:0 10px;height:34px;box-sizing:border-box;border-radius:9px;background:${P('fill')};border:1px solid transparent;color:${P('text-tertiary')};cursor:text}`,
  `.et-picker-search:focus-within{border-color:${P('accent')};background:${P('surface')}}`,
  '.et-picker-search svg{flex:none}',
  `.et-picker-search input{flex:1;min-width:0;height:100%;padding:0;border:0;outline:0;background:none;font:inherit;font-size:13px;color:${P('text')}}`,
  `.et-picker-search input::placeholder{color:${P('text-tertiary')};opacity:1}`,
  '.et-picker-list{list-style:none;margin:0;padding:0;overflow-y:auto;max-height:var(--et-picker-max,260px);overscroll-behavior:contain}',
  `.et-picker-item{display:grid;grid-template-columns:minmax(0,1fr) auto;gap:2px 12px;align-items:baseline;width:100%;box-sizing:border-box;padding:7px 10px;margin:0;border:0;border-radius:8px;background:transparent;color:${P('text')};font:inherit;text-align:left;cursor:pointer}`,
  `.et-picker-item:hover,.et-picker-item[data-active]{background:${P('fill')}}`,
  `.et-picker-item:focus-visible{outline:2px solid ${P('focus')};outline-offset:-2px}`,
  `.et-pz-city{grid-column:1;grid-row:1;font-size:13px;font-weight:600;color:${P('text')};white-space:nowrap;overflow:hidden;text-overflow:ellipsis}`,
  `.et-picker-item[aria-current="true"] .et-pz-city{color:${P('accent-text')}}`,
  `.et-pz-id{grid-column:1;grid-row:2;font-size:11.5px;color:${P('text-tertiary')};white-space:nowrap;overflow:hidden;text-overflow:ellipsis}`,
  `.et-pz-time{grid-column:2;grid-row:1;font-size:12.5px;font-variant-numeric:tabular-nums;color:${P('text-secondary')};text-align:right;white-space:nowrap}`,
  `.et-pz-off{grid-column:2;grid-row:2;font-size:11.5px;color:${P('text-tertiary')};text-align:right;white-space:nowrap}`,
  `.et-picker-empty{padding:16px 10px;font-size:12.5px;color:${P('text-tertiary')}}`,
].join('');
