// The welcome window's page: what Orlimo does and where it lives, and three sample lines to try the gesture
// on at once. Its own in-page floater shows the pill and the card right here; the card's settings changes
// are saved, and changes made in other windows reach this page too.
import { invoke, copyHook, platform } from './bridge.js';
import { keepSettings } from './page-settings.js';
import { Floater } from '../ui/float.js';
import { tokensCss, UI_CSS, icon } from '../ui/ui-css.js';

window.__ORLIMO_COPY__ = copyHook;

// Only the Linux texts exist: this page ships in the Linux build alone.
const PLATFORM_TEXTS = { linux: { KEY: 'Alt+Shift+E', WHERE: 'in the top bar' } };
const { KEY, WHERE } = PLATFORM_TEXTS[platform] || PLATFORM_TEXTS.linux;

// The sample lines are the page's only selectable text.
const PAGE_CSS = `*,*::before,*::after{box-sizing:border-box}
body{margin:0;background:var(--fw-bg);color:var(--fw-text);font-family:var(--fw-font-sans);
-webkit-font-smoothing:antialiased;-moz-osx-font-smoothing:grayscale;-webkit-user-select:none;user-select:none}
.w{padding:40px 44px}
.hero{display:flex;align-items:center;gap:16px;margin-bottom:10px}
h1{margin:0;font-size:30px;letter-spacing:-.02em}
p{margin:0 0 14px;font-size:15px;line-height:1.55;color:var(--fw-text-secondary)}
.box{background:var(--fw-surface);border-radius:16px;box-shadow:var(--fw-shadow-card);padding:18px 20px;margin:18px 0}
.box>b{display:block;font-size:15px;margin-bottom:6px;color:var(--fw-text)}
ol{margin:6px 0 14px;padding-left:20px;font-size:14px;line-height:1.8;color:var(--fw-text-secondary)}
.try code{display:block;font-family:var(--fw-font-mono);font-size:14px;line-height:2;color:var(--fw-text-secondary);
-webkit-user-select:text;user-select:text}
.ts{color:var(--fw-text);text-decoration:underline dotted var(--fw-separator-strong);text-underline-offset:4px}
.row{display:flex;gap:8px;align-items:center}
.try p{margin:8px 0 0;font-size:13px}`;

let floater;

// Each new copy of the record, from this page's card or from another window.
function follow(s) {
  applyTheme(s);
  floater?.setSettings(s);
}

// The theme setting holds for this page as for the popup; "auto" leaves it to the desktop's colour scheme.
function applyTheme(s) {
  const root = document.documentElement;
  if (s.theme === 'auto') root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', s.theme);
}

function render() {
  document.getElementById('app').innerHTML =
    `<main class="w"><div class="hero">${icon(48, 'dw')}<h1>Orlimo is ready.</h1></div>` +
    '<p>Select a timestamp or date in any app — a terminal, your editor, a log viewer, chat — and a small Orlimo ' +
    `button appears next to it; click it to see the time in your time zone. Orlimo lives ${WHERE}.</p>` +
    '<div class="box try"><b>Try it here</b>' +
    '<code>"created_at": <span class="ts">1730793600</span></code>' +
    '<code>time=<span class="ts">2024-11-05T08:00:00.123Z</span> level=info</code>' +
    '<code>expires = <span class="ts">2024-11-05 16:00:00</span></code>' +
    `<p>Drag across a time or double-click a number, then click the button. <b>${KEY}</b> opens the card ` +
    'straight away — and works in apps where no button appears.</p></div></main>';
}

async function start() {
  const style = document.createElement('style');
  style.textContent = tokensCss(':root') + UI_CSS + PAGE_CSS;
  document.head.append(style);
  render();

  const settings = keepSettings(await invoke('get_settings', {}), follow);
  applyTheme(settings.get());
  floater = new Floater({
    getSettings: settings.get,
    onSettingsChange: settings.change,
    onOpenSettings: () => invoke('open_popup', { view: 'settings' }),
  });
  // WebKitGTK 2.50 without accelerated compositing leaves the floater's entrance animations on their
  // first frame in this window: the card stays at opacity 0 (the user sees nothing), and the pill leaves
  // a copy of itself where it first drew. Both appear here without their entrance, as in the card window.
  for (const [host, selector] of [[floater.card.host, '.card'], [floater.pill, 'button']]) {
    const still = document.createElement('style');
    still.textContent = `${selector}{animation:none!important}`;
    host.shadowRoot.append(still);
  }
  floater.attach();
}

start();
