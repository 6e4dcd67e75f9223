// Shared look: the token rules for a scope, the app icon, and the style text of the popup and welcome pages.
import { BASE, LIGHT, DARK } from './gen/tokens.js';
import { ICONS, APP_ICON } from './gen/icons.js';
import { PICKER_CSS } from './picker.js';
import { esc } from './dom.js';

export { ICONS, PICKER_CSS };

/**
 * The design tokens for `scope`: light by default, dark when the system prefers it unless the scope carries
 * data-theme="light", and forced either way by data-theme. ":host" (a shadow root's own tokens) takes its
 * conditions inside ":host(…)".
 */
export function tokensCss(scope = ':root') {
  const at = (cond) => {
    if (scope !== ':host') return scope + cond;
    return cond ? `:host(${cond})` : ':host';
  };
  return `${at('')}{color-scheme:light dark;${BASE}${LIGHT}}` +
    `@media (prefers-color-scheme: dark){${at(':not([data-theme="light"])')}{${DARK}}}` +
    `${at('[data-theme="dark"]')}{${DARK}}` +
    `${at('[data-theme="light"]')}{${LIGHT}}`;
}

/** The app icon's SVG markup at `size` pixels; `id` prefixes its gradient ids, so use one id per icon on a page. */
export function icon(size = 24, id = 'et') {
  return APP_ICON.replaceAll('SIZE', esc(size)).replaceAll('ID', esc(id));
}

const C = (name) => `var(--fw-${name})`;

// Buttons in these views are reset once here, so each component only states what differs.
const BUTTONS = `
.et-seg button,.et-select,.et-chip button,.et-chip-add,.et-ib,.et-now button,.et-input button,.et-hints button,
.et-link,.et-btn{font:inherit;color:inherit;border:0;background:none;margin:0;cursor:pointer}
.et-seg button:focus-visible,.et-select:focus-visible,.et-chip button:focus-visible,.et-chip-add:focus-visible,
.et-ib:focus-visible,.et-now button:focus-visible,.et-input button:focus-visible,.et-hints button:focus-visible,
.et-link:focus-visible,.et-btn:focus-visible{outline:2px solid ${C('focus')};outline-offset:1px}`;

const MUTED = `
.et-muted{color:${C('text-tertiary')};font-weight:500}`;

const SEG = `
.et-seg{display:inline-flex;gap:2px;padding:2px;border-radius:9px;background:${C('fill')}}
.et-seg button{font-size:12px;font-weight:500;color:${C('text-secondary')};padding:4px 10px;border-radius:7px;white-space:nowrap}
.et-seg button:hover{color:${C('text')}}
.et-seg button[aria-pressed="true"]{background:${C('accent-soft')};color:${C('accent-text')};font-weight:600}`;

const SELECT = `
.et-select{display:inline-flex;align-items:center;gap:6px;height:32px;padding:0 10px 0 12px;border-radius:9px;
border:1px solid ${C('separator-strong')};background:${C('surface')};color:${C('text')};font-size:13px;font-weight:600;white-space:nowrap}
.et-select:hover{border-color:${C('accent')}}
.et-select svg{color:${C('text-tertiary')};flex:none}`;

// In a settings row the chips take most of the width, so that two zones share a line in the narrow popup.
const CHIPS = `
.et-chips{display:flex;flex-wrap:wrap;gap:6px;justify-content:flex-end}
.et-set-row>.et-chips{flex:0 0 58%}
.et-chip{display:inline-flex;align-items:center;gap:4px;height:28px;padding:0 4px 0 10px;border-radius:999px;
background:${C('fill')};color:${C('text')};font-size:12.5px;font-weight:500;white-space:nowrap;box-sizing:border-box}
.et-chip button{display:inline-grid;place-items:center;width:20px;height:20px;padding:0;border-radius:50%;color:${C('text-tertiary')}}
.et-chip button:hover{background:${C('fill-strong')}}
.et-chip button svg{width:11px;height:11px}
.et-chip-add,.et-chip.et-chip-add{gap:4px;padding:0 10px;color:${C('accent-text')};background:none;border:1px dashed ${C('separator-strong')}}
.et-chip-add{display:inline-flex;align-items:center;height:28px;border-radius:999px;font-size:12.5px;font-weight:500;box-sizing:border-box}
.et-chip-add:hover{border-color:${C('accent')}}`;

// The form is a size container so that it can stack its rows when it sits in a narrow window. There the
// three trigger choices only fit the popup's 380px with tighter buttons (DejaVu Sans, Debian's default, is
// wide); a wider font still wraps the group instead of spilling out of the window.
const SET = `
.et-set{display:flex;flex-direction:column;gap:18px;container-type:inline-size;color:${C('text')}}
.et-set-group h3{margin:0 0 2px;font-size:11.5px;font-weight:600;letter-spacing:.04em;text-transform:uppercase;color:${C('text-tertiary')}}
.et-set-row{display:flex;align-items:center;justify-content:space-between;gap:16px;padding:10px 0;border-bottom:1px solid ${C('separator')}}
.et-set-row:last-child{border-bottom:0}
.et-set-col{flex-direction:column;align-items:stretch;gap:8px}
.et-set-col>:not(.et-set-label){align-self:flex-start}
.et-set-label{display:flex;flex-direction:column;gap:2px;min-width:0;font-size:13.5px;font-weight:500}
.et-set-label small{font-size:12px;font-weight:400;line-height:1.4;color:${C('text-tertiary')}}
.et-set-picker{margin:6px 0 2px;padding:10px;border-radius:12px;background:${C('bg-alt')};border:1px solid ${C('separator')};--et-picker-max:240px}
@container (max-width:520px){.et-set-row:has(>.et-seg){flex-direction:column;align-items:flex-start;gap:8px}
.et-set-col .et-seg button{padding-left:7px;padding-right:7px}}
.et-set .et-seg{max-width:100%;flex-wrap:wrap}`;

const POP = `
.et-pop{display:flex;flex-direction:column;width:380px;min-height:540px;max-height:600px;box-sizing:border-box;
background:${C('surface')};color:${C('text')};font-family:${C('font-sans')};font-size:13px}
.et-pop *,.et-pop *::before,.et-pop *::after{box-sizing:border-box}
.et-pop-hd{display:flex;align-items:center;gap:9px;padding:12px 10px 12px 14px;border-bottom:1px solid ${C('separator')};flex:none}
.et-pop-hd b,.et-pop-hd strong{font-size:14px;font-weight:650;letter-spacing:-.01em}
.et-pop .sp{flex:1}
.et-ib{display:inline-grid;place-items:center;width:30px;height:30px;padding:0;border-radius:8px;color:${C('text-secondary')}}
.et-ib:hover{background:${C('fill')}}
.et-pop-main{flex:1;min-height:0;overflow-y:auto;padding:12px 14px 14px}
.et-pop-main>*+*{margin-top:12px}
.et-pop-ft{display:flex;align-items:center;gap:8px;padding:10px 14px;border-top:1px solid ${C('separator')};font-size:12px;color:${C('text-secondary')};flex:none}`;

const NOW = `
.et-now{display:grid;grid-template-columns:auto 1fr;align-items:center;gap:2px 12px;padding:10px 12px;border-radius:12px;background:${C('accent-soft')}}
.et-now-lbl{grid-row:span 2;font-size:11px;font-weight:700;letter-spacing:.06em;text-transform:uppercase;color:${C('accent-text')}}
.et-now button{justify-self:start;padding:0;text-align:left;font-family:${C('font-mono')};font-variant-numeric:tabular-nums;cursor:copy}
.et-now .big{font-size:19px;font-weight:600;color:${C('text')}}
.et-now .small{font-size:12px;color:${C('text-secondary')}}
.et-now button span{margin-left:5px;font-family:${C('font-sans')};font-size:11px;font-weight:500;color:${C('text-tertiary')}}
.et-now button[data-copied] span{color:${C('accent-text')};font-weight:600}`;

const INPUT = `
.et-input{display:flex;align-items:center;gap:6px;height:40px;padding:0 6px 0 12px;border-radius:10px;border:1px solid ${C('separator-strong')};
background:${C('surface')}}
.et-input:focus-within{border-color:${C('accent')};box-shadow:0 0 0 3px ${C('accent-soft')}}
.et-input input{flex:1;min-width:0;border:0;outline:0;background:none;padding:0;color:${C('text')};font-family:${C('font-mono')};font-size:13px}
.et-input input::placeholder{font-family:${C('font-sans')};color:${C('text-tertiary')}}
.et-input button{height:26px;padding:0 9px;border-radius:7px;background:${C('fill')};font-size:11.5px;font-weight:600;color:${C('text-secondary')}}`;

const HINTS = `
.et-hints{display:flex;flex-wrap:wrap;gap:6px}
.et-hints[hidden]{display:none}
.et-hints button{height:22px;padding:0 8px;border-radius:6px;background:${C('fill')};font-family:${C('font-mono')};font-size:11px;color:${C('text-secondary')}}
.et-hints button:hover{color:${C('text')};background:${C('fill-strong')}}`;

const SMALL_BITS = `
.et-link{padding:0;font-weight:600;color:${C('accent-text')}}
.et-link:hover{text-decoration:underline}
.et-avatar{display:inline-grid;place-items:center;flex:none;width:22px;height:22px;border-radius:50%;background:${C('fill-strong')};
color:${C('text')};font-size:11px;font-weight:700}
.et-sync{display:inline-flex;align-items:center;gap:5px}
.et-sync::before{content:"";width:6px;height:6px;border-radius:50%;background:${C('success')}}`;

const ACCOUNT = `
.et-account{margin-top:18px;padding:14px;border-radius:12px;background:${C('bg-alt')};border:1px solid ${C('separator')}}
.et-account h3,.et-account h4{margin:0 0 6px;font-size:13.5px}
.et-account p{margin:0 0 12px;font-size:12px;line-height:1.45;color:${C('text-secondary')}}
.et-account .et-account-msg{margin:10px 0 0;color:${C('danger')}}
.et-account .who{display:flex;align-items:center;gap:10px;margin-bottom:10px;font-size:12px;color:${C('text-tertiary')}}
.et-account .who b,.et-account .who strong{display:block;font-size:13px;font-weight:700;color:${C('text')}}
.et-account .who .et-avatar{width:32px;height:32px;font-size:14px}`;

const BTN = `
.et-btn{display:inline-flex;align-items:center;justify-content:center;height:34px;padding:0 14px;border-radius:999px;font-size:13px;font-weight:600;white-space:nowrap}
.et-btn-ink{background:${C('ink')};color:${C('on-ink')}}
.et-btn-ink:hover{opacity:.88}
.et-btn-ghost{background:${C('fill')};color:${C('text')}}
.et-btn-ghost:hover{background:${C('fill-strong')}}
.et-row-btns{display:flex;flex-wrap:wrap;gap:8px}`;

/** The shared view styles of the popup and welcome pages, after their tokens; ends with the picker's. */
export const UI_CSS = [BUTTONS, MUTED, SEG, SELECT, CHIPS, SET, POP, NOW, INPUT, HINTS, SMALL_BITS, ACCOUNT, BTN]
  .join('').replace(/\n/g, '') + PICKER_CSS;
