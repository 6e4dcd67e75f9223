// The popup window's page: the converter with the native core as its source of settings, account and
// version, the "This computer" section under the settings, the theme, and the native events that switch
// the view, change the account or change the settings. The window is hidden and shown, never reloaded.
import { invoke, listen, copyHook } from './bridge.js';
import { keepSettings } from './page-settings.js';
import { mountConverter, MAKER_DOMAIN } from '../ui/converter.js';
import { tokensCss, UI_CSS } from '../ui/ui-css.js';
import { esc, copyText } from '../ui/dom.js';

window.__ORLIMO_COPY__ = copyHook;

const ACCOUNT_PAGE = `https://${MAKER_DOMAIN}/account/orlimo`;
const SIGNED_OUT = Object.freeze({ signedIn: false });

// The converter's frame fills the transparent window, with its corners rounded.
const PAGE_CSS = `html,body{margin:0;background:transparent;overflow:hidden}
#app .et-pop{border-radius:12px;border:1px solid var(--fw-separator);overflow:hidden;height:100vh;max-height:none;min-height:0}
.et-extra{margin-top:18px}
.et-extra .et-desktop{margin-top:18px}
.et-extra .et-btn{height:30px;font-size:12.5px}
.et-pop-main::-webkit-scrollbar{width:6px}
.et-pop-main::-webkit-scrollbar-thumb{background:var(--fw-fill-strong);border-radius:3px}`;

let settings;
let version = '';
let account = SIGNED_OUT;
let conv = null;
let signInMessage = '';

const errorText = (e) => (e instanceof Error ? e.message : String(e));

function applyTheme(s) {
  const root = document.documentElement;
  if (s.theme === 'auto') root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', s.theme);
}

// Each new copy of the record: shown at once for a change made here (the store's answer comes back as a
// `settings` event and changes nothing visible), and for every record another window or the sync stored.
function follow(s) {
  applyTheme(s);
  conv?.setSettings(s);
}

const change = (patch) => settings.change(patch);

// Success shows nothing here: the new account state arrives as an `account` event. Failures that are not
// awaited reach the log through the bridge's unhandled-rejection report.
const accountOps = {
  get: () => account,
  // A failure is said inside the popup, in the account box, never in a dialog of the web view's own.
  async signIn() {
    signInMessage = '';
    conv?.refreshAccount();
    try {
      await invoke('sign_in', {});
    } catch (e) {
      const message = errorText(e);
      if (!/cancel/i.test(message)) {
        signInMessage = message;
        conv?.refreshAccount();
      }
    }
  },
  message: () => signInMessage,
  signOut() {
    invoke('sign_out', {});
  },
  manage() {
    invoke('open_url', { url: ACCOUNT_PAGE });
  },
};

const seg2 = (key, on) =>
  `<div class="et-seg" data-key="${esc(key)}"><button type="button" data-val="false" aria-pressed="${!on}">Off</button>` +
  `<button type="button" data-val="true" aria-pressed="${on}">On</button></div>`;

function row(label, explanation, control) {
  const small = explanation ? `<small>${esc(explanation)}</small>` : '';
  return `<div class="et-set-row"><div class="et-set-label">${esc(label)}${small}</div>${control}</div>`;
}

// "On this desktop": what the running session lets Orlimo do, in the native side's words, and the command
// to bind where the shortcut cannot reach every app. None when the native side cannot say. Asked once,
// as the session does not change under a running popup, and again only after the user turned something
// on from here.
let desktopReport = null;
// Set when GNOME Shell did not turn the companion on at the user's word.
let companionRefused = false;

// What a row of the report offers to do: the button beside it.
const ROW_ACTIONS = {
  'enable-companion': '<button type="button" class="et-btn et-btn-ghost" data-act="enable-companion">Turn on</button>',
};

function reportRow(r) {
  const action = ROW_ACTIONS[r.action] ?? '';
  const value = r.action === 'enable-companion' && companionRefused
    ? `${r.value} GNOME Shell did not turn it on: try the Extensions app.`
    : r.value;
  return row(r.label, value, action);
}

async function desktopSection() {
  desktopReport ??= invoke('desktop_report', {}).catch(() => null);
  const report = await desktopReport;
  if (!report || !Array.isArray(report.rows)) return '';
  const rows = report.rows.map(reportRow);
  if (report.bindCommand) {
    rows.push(row('Command to bind', report.bindCommand,
      '<button type="button" class="et-btn et-btn-ghost" data-act="copy-bind">Copy</button>'));
  }
  return `<section class="et-set-group et-desktop"><h3>On this desktop</h3><div class="et-set-rows">${rows.join('')}</div></section>`;
}

// "This computer": drawn into the converter's slot each time the settings view is drawn and after each of
// its own clicks, asking the login item's state again every time.
async function drawExtra(el) {
  let autostart;
  try {
    autostart = await invoke('autostart_status', {});
  } catch {
    autostart = null;
  }
  const rows = [
    row('Pop up in browsers', 'Chromium, Chrome, Edge, Brave, Vivaldi and Opera. Alt+Shift+E works there either way.',
      seg2('inBrowsers', settings.get().inBrowsers === true)),
  ];
  if (autostart !== null) rows.push(row('Open at login', '', seg2('autostart', autostart === true)));
  rows.push(row(`Orlimo ${version}`, `by Fenwyck · ${MAKER_DOMAIN}`,
    '<button type="button" class="et-btn et-btn-ghost" data-act="quit">Quit</button>'));
  const desktop = await desktopSection();
  el.innerHTML = `<section class="et-set-group"><h3>This computer</h3><div class="et-set-rows">${rows.join('')}</div></section>${desktop}`;
  el.onclick = async (e) => {
    const button = e.target instanceof Element ? e.target.closest('button') : null;
    if (!button || !el.contains(button)) return;
    if (button.dataset.act === 'quit') {
      invoke('quit', {});
      return;
    }
    if (button.dataset.act === 'copy-bind') {
      copyText(button.closest('.et-set-row').querySelector('small').textContent);
      return;
    }
    if (button.dataset.act === 'enable-companion') {
      button.disabled = true;
      companionRefused = (await invoke('enable_companion', {}).catch(() => false)) !== true;
      desktopReport = null;
      drawExtra(el);
      return;
    }
    const key = button.closest('[data-key]')?.dataset.key;
    const on = button.dataset.val === 'true';
    if (key === 'inBrowsers') change({ inBrowsers: on });
    // A refused change leaves the section as drawn; the rejection is reported by the bridge.
    else if (key === 'autostart') await invoke('set_autostart', { on });
    else return;
    drawExtra(el);
  };
}

function mount(view) {
  conv?.destroy();
  conv = mountConverter(document.getElementById('app'), {
    getSettings: () => settings.get(),
    changeSettings: change,
    account: accountOps,
    version,
    view,
    settingsExtra: drawExtra,
  });
}

const viewOf = (v) => (v === 'settings' ? 'settings' : 'main');

async function start() {
  const style = document.createElement('style');
  style.textContent = tokensCss(':root') + UI_CSS + PAGE_CSS;
  document.head.append(style);

  settings = keepSettings(await invoke('get_settings', {}), follow);
  version = String(await invoke('version', {}));
  // Reading the account file answers "signed out" when there is none; a copy of the program without
  // the account commands counts as signed out as well, instead of leaving the popup empty.
  account = await invoke('account_status', {}).catch(() => SIGNED_OUT);
  invoke('account_sync', {});
  applyTheme(settings.get());
  mount(viewOf(await invoke('popup_view', {})));

  listen('popup-view', (e) => mount(viewOf(e.payload)));
  listen('account', (e) => {
    account = e.payload;
    conv?.refreshAccount();
  });
  // The zone picker's search field keeps its own Escape (it closes only the picker).
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') invoke('hide_popup', {});
  });
}

start();
