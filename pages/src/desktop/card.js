// The card window's page: turns each selection the native watcher reports into the pill or the full card
// next to it, and asks the native side to size, place and hide the window.
import { invoke, listen, isBrowser, copyHook } from './bridge.js';
import { Card } from '../ui/card.js';
import { createPill } from '../ui/float.js';
import { cleanSettings } from '../ui/settings-model.js';
import { tokensCss } from '../ui/ui-css.js';
import { isConfident } from '../engine/parse.js';

// Every copy button goes through the native clipboard: the window never has the keyboard focus, which the
// web clipboard would need.
window.__ORLIMO_COPY__ = copyHook;

const PAGE_CSS = `html,body{margin:0;background:transparent;overflow:hidden}
#wrap{display:inline-block;padding:8px 14px 22px}
#wrap.pill{padding:6px}
#wrap.pill>orlimo-card{display:none!important}
#wrap:not(.pill)>orlimo-pill{display:none!important}`;

// Presses here let the picker's search field take typing; everything else in the card is pointer-only.
const KEYBOARD_ACTS = new Set(['pick-display', 'pick-source']);

let settings;
let card;
let current = null;
// Whether the card window has asked for the keyboard (for the picker's search field) and not given it back.
let keyboard = false;
const wrap = document.createElement('div');
wrap.id = 'wrap';

const pillMode = () => wrap.classList.contains('pill');

function place(first) {
  if (!current) return;
  const box = wrap.getBoundingClientRect();
  invoke(first ? 'place_card' : 'resize_card', {
    w: Math.ceil(box.width),
    h: Math.ceil(box.height),
    anchor: current.anchor,
    pill: pillMode(),
  });
}

function hide() {
  current = null;
  keyboard = false; // hiding hands the keyboard back
  invoke('hide_card', {});
}

// The picker's search field is the only thing in the card that takes typing: once it has closed, the
// keyboard goes back to the application that had it.
function keyboardStillWanted() {
  if (!keyboard || card.host.shadowRoot?.querySelector('input')) return;
  keyboard = false;
  invoke('card_keyboard', { on: false });
}

function save(patch) {
  settings = cleanSettings({ ...settings, ...patch });
  card.setSettings(settings);
  invoke('set_settings', { value: settings });
}

function onSelection(sel) {
  if (!sel || typeof sel.text !== 'string') return;
  if (!sel.force) {
    if (settings.inBrowsers === false && isBrowser(sel.app)) return;
    if (settings.trigger === 'modifier' && !sel.alt) return;
  }
  const result = card.show(sel.text);
  if (!sel.force && !(result && isConfident(result))) {
    if (current) hide();
    return;
  }
  current = sel;
  wrap.classList.toggle('pill', !sel.force && settings.trigger === 'button');
  place(true);
}

function onPill() {
  if (!current) return;
  wrap.classList.remove('pill');
  card.show(current.text);
  place(true);
}

function onDismiss(payload) {
  if (current && (payload !== 'key' || pillMode())) hide();
}

function wantsKeyboard(event) {
  return event.composedPath().some((el) =>
    el instanceof Element && (el.tagName === 'INPUT' || KEYBOARD_ACTS.has(el.getAttribute('data-act'))));
}

async function start() {
  const style = document.createElement('style');
  style.textContent = tokensCss(':root') + PAGE_CSS;
  document.head.append(style);
  document.getElementById('app').replaceChildren(wrap);

  settings = cleanSettings(await invoke('get_settings', {}));
  card = new Card({
    settings,
    mode: 'float',
    onClose: hide,
    onSettings: () => {
      hide();
      invoke('open_popup', { view: 'settings' });
    },
    onSettingsChange: save,
  });
  const pill = createPill(onPill);
  wrap.append(card.host, pill);
  // WebKitGTK 2.50 with hardware acceleration off blends every partial repaint of a transparent page
  // over the frame before (WebKit bug 319864, fixed upstream, not in 2.50.6): each frame of an entrance
  // animation adds the card's shadow again, until it is a near-black band around the card. In this
  // window the card and the pill appear without their entrance; the in-page floater keeps it.
  for (const [host, selector] of [[card.host, '.card'], [pill, 'button']]) {
    const still = document.createElement('style');
    still.textContent = `${selector}{animation:none!important}`;
    host.shadowRoot.append(still);
  }

  card.host.addEventListener('pointerdown', (e) => {
    if (!wantsKeyboard(e)) return;
    keyboard = true;
    invoke('card_keyboard', {});
  }, true);

  listen('selection', (e) => onSelection(e.payload));
  listen('dismiss', (e) => onDismiss(e.payload));
  listen('settings', (e) => {
    settings = cleanSettings(e.payload);
    card.setSettings(settings);
  });

  new ResizeObserver(() => {
    place(false);
    keyboardStillWanted();
  }).observe(wrap);
  // Inside the card, Escape is the card's own: it closes an open zone picker, else it calls onClose,
  // which hides. Hiding here as well would send hide_card twice.
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && !e.composedPath().includes(card.host)) hide();
  });
}

start();
