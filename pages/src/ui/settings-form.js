// The settings form: a view over a record it does not own. It shows the record it was last handed, reports
// each change as a partial record, and shows the change only once the owner hands the new record back.
import { localZone, cityName, offsetSeconds, gmtLabel } from '../engine/zones.js';
import { resolveDateOrder, MAX_EXTRA_ZONES } from './settings-model.js';
import { mountPicker } from './picker.js';
import { esc } from './dom.js';
import { ICONS } from './ui-css.js';

export const SHORTCUT = 'Alt+Shift+E';
export const MODIFIER = 'Alt';

const NUMBER_UNITS = [['auto', 'Auto'], ['s', 's'], ['ms', 'ms'], ['us', 'µs'], ['ns', 'ns']];
const DATE_ORDERS = [['auto', 'Auto'], ['MDY', 'Apr 5'], ['DMY', '4 May']];
const CLOCKS = [[false, '24-hour'], [true, '12-hour']];
const TRIGGERS = [['button', 'Show a button'], ['instant', 'Show the card'], ['modifier', `Only with ${MODIFIER} held`]];
const THEMES = [['auto', 'Auto'], ['light', 'Light'], ['dark', 'Dark']];

/** A segmented control; option labels are markup of this module's own, never outside text. */
function seg(key, current, options) {
  const buttons = options.map(([value, label]) =>
    `<button type="button" data-val="${esc(String(value))}" aria-pressed="${String(value) === String(current)}">${label}</button>`);
  return `<div class="et-seg" role="group" data-key="${esc(key)}">${buttons.join('')}</div>`;
}

function row(label, explanation, control, extraClass = '') {
  const small = explanation ? `<small>${explanation}</small>` : '';
  return `<div class="et-set-row${extraClass}"><div class="et-set-label">${label}${small}</div>${control}</div>`;
}

const group = (heading, rows) =>
  `<section class="et-set-group"><h3>${heading}</h3><div class="et-set-rows">${rows.join('')}</div></section>`;

const PICKER_PANEL = '<div class="et-set-picker" data-picker></div>';

function zoneLabel(zone) {
  const shown = zone === 'auto' ? localZone() : zone;
  const city = zone === 'auto' ? `Auto · ${cityName(shown)}` : cityName(shown);
  return `${esc(city)} <span class="et-muted">${esc(gmtLabel(offsetSeconds(Date.now(), shown)))}</span>`;
}

function chips(extraZones) {
  const out = extraZones.map((z) => `<span class="et-chip">${esc(cityName(z))}` +
    `<button type="button" data-remove="${esc(z)}" aria-label="Remove ${esc(z)}">${ICONS.close}</button></span>`);
  if (extraZones.length < MAX_EXTRA_ZONES) {
    out.push(`<button type="button" class="et-chip et-chip-add" data-open="extra">${ICONS.plus} Add</button>`);
  }
  return `<div class="et-chips">${out.join('')}</div>`;
}

// Each render replaces the markup: this names the focused control so that the same one can take the focus back.
function focusSelector(el) {
  const d = el.dataset || {};
  if (d.open) return `[data-open="${CSS.escape(d.open)}"]`;
  if (d.remove) return `[data-remove="${CSS.escape(d.remove)}"]`;
  if (d.val !== undefined) {
    const key = el.closest('[data-key]')?.dataset.key;
    if (key) return `[data-key="${CSS.escape(key)}"] [data-val="${CSS.escape(d.val)}"]`;
  }
  return null;
}

/**
 * Renders the form for `opts.settings` into `container`.
 * opts: settings, onChange(patch), trigger (false hides the "Pop-up" section), appearance (false hides its row).
 * Returns { update(next) }.
 */
export function mountSettings(container, opts) {
  const { onChange = () => {}, trigger = true, appearance = true } = opts;
  let s = opts.settings;
  let open = null; // null, "zone" or "extra"

  function markup() {
    const example = resolveDateOrder({ dateOrder: 'auto' }) === 'MDY' ? 'Apr 5' : '4 May';
    const zoneRows = [
      row('Default time zone', 'Times without a zone are read in it, and results are shown in it.',
        `<button type="button" class="et-select" data-open="zone">${zoneLabel(s.zone)}${ICONS.chevron}</button>`),
    ];
    if (open === 'zone') zoneRows.push(PICKER_PANEL);
    zoneRows.push(row('Also show', 'Up to four more zones under every result.', chips(s.extraZones)));
    if (open === 'extra') zoneRows.push(PICKER_PANEL);

    const groups = [
      group('Time zone', zoneRows),
      group('Reading', [
        row('Bare numbers', 'Auto goes by length: 10 digits = seconds, 13 = ms, 16 = µs, 19 = ns.',
          seg('numberUnit', s.numberUnit, NUMBER_UNITS)),
        row('04/05/2024 means',
          `Only when both numbers could be the month. Auto follows your system language (${example}).`,
          seg('dateOrder', s.dateOrder, DATE_ORDERS)),
        row('Clock', '', seg('hour12', s.hour12, CLOCKS)),
      ]),
    ];
    if (trigger !== false) {
      const popRows = [row('When you select a time',
        `Shortcut ${SHORTCUT} always works, even for numbers we're unsure about.`,
        seg('trigger', s.trigger, TRIGGERS), ' et-set-col')];
      if (appearance !== false) popRows.push(row('Appearance', '', seg('theme', s.theme, THEMES)));
      groups.push(group('Pop-up', popRows));
    }
    return `<div class="et-set">${groups.join('')}</div>`;
  }

  function render(focusAfter = null) {
    // With four extra zones the add chip is gone; a picker it opened earlier could only drop the choice.
    if (open === 'extra' && s.extraZones.length >= MAX_EXTRA_ZONES) open = null;
    const focused = container.contains(document.activeElement) ? document.activeElement : null;
    const again = focusAfter || (focused && focusSelector(focused));
    container.innerHTML = markup();
    const panel = container.querySelector('[data-picker]');
    if (panel) {
      const which = open;
      mountPicker(panel, {
        current: which === 'zone' ? s.zone : null,
        auto: which === 'zone',
        hour12: s.hour12,
        onPick: (zone) => pick(which, zone),
        onCancel: () => {
          open = null;
          render(`[data-open="${which}"]`);
        },
      });
    } else if (again) {
      container.querySelector(again)?.focus({ preventScroll: true });
    }
  }

  function pick(which, zone) {
    open = null;
    if (which === 'zone') {
      onChange({ zone });
    } else if (zone !== 'auto') {
      onChange({ extraZones: [...s.extraZones.filter((z) => z !== zone), zone].slice(0, MAX_EXTRA_ZONES) });
    }
    render(`[data-open="${which}"]`);
  }

  container.addEventListener('click', (e) => {
    const button = e.target instanceof Element ? e.target.closest('button') : null;
    if (!button || !container.contains(button)) return;
    const d = button.dataset;
    if (d.open) {
      open = open === d.open ? null : d.open;
      render();
    } else if (d.remove) {
      onChange({ extraZones: s.extraZones.filter((z) => z !== d.remove) });
    } else if (d.val !== undefined) {
      const key = button.closest('[data-key]')?.dataset.key;
      if (!key) return;
      onChange({ [key]: key === 'hour12' ? d.val === 'true' : d.val });
    }
    // Anything else is a row of the open picker, which handles its own clicks.
  });

  render();
  return {
    update(next) {
      s = next;
      render();
    },
  };
}
