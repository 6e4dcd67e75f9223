// The page bridge: the one road from a page script to the native core and back. It wraps the shell's
// page API (`window.__ORLIMO__`, installed by the native side before any page script runs), reports
// the page's own script errors, and knows the browsers whose selections the card may leave alone.

const shell = () => (typeof window === 'undefined' ? undefined : window.__ORLIMO__);

/** "mac", "windows" or "linux", from the navigator's platform text. */
export const platform = (() => {
  const p = (typeof navigator !== 'undefined' && navigator.platform) || '';
  if (p.includes('Mac')) return 'mac';
  if (p.includes('Win')) return 'windows';
  return 'linux';
})();

// Chromium-family browsers, by the identities an application record may carry: application ids, program
// names, and on Linux the WM_CLASS instance or class and the desktop file id. Selections made in them
// pop up only when the user asked for it (the maker's browser extension answers them elsewhere).
export const BROWSERS = [
  /^com\.google\.Chrome/i,
  /^com\.microsoft\.edgemac/i,
  /^com\.brave\.Browser/i,
  /^company\.thebrowser\.Browser/i,
  /^com\.vivaldi\.Vivaldi/i,
  /^com\.operasoftware\.Opera/i,
  /^org\.chromium\.Chromium/i,
  // A bare program name must match whole: "chrome-remote" is not a browser.
  /^(chrome|msedge|brave|vivaldi|opera|chromium|arc)(\.exe)?$/i,
  /^(google-chrome|chromium-browser|microsoft-edge|brave-browser)/i,
  // Linux: WM_CLASS spellings ("Chromium", "Google-chrome", "Brave-browser", "Microsoft-edge-beta",
  // "Vivaldi-stable", "Opera") and desktop file ids; the name must end there or go on after - . or a blank.
  /^(chromium|google-chrome|brave-browser|microsoft-edge|vivaldi|opera)([-. ]|$)/i,
  // Flatpak ids not named above.
  /^(com\.microsoft\.Edge|com\.opera\.Opera)/i,
];

/** True when the application record of a selection names one of `BROWSERS` by its id or its name. */
export function isBrowser(app) {
  if (!app || typeof app !== 'object') return false;
  const id = app.id == null ? '' : String(app.id);
  const name = app.name == null ? '' : String(app.name);
  return BROWSERS.some((re) => re.test(id) || re.test(name));
}

// The shell hands arguments to the native side as a structured message; one holding a function (or
// anything else JSON cannot carry) never settles, so such arguments are refused here instead.
function jsonOnly(v, depth = 0) {
  if (v === null || typeof v === 'string' || typeof v === 'boolean') return true;
  if (typeof v === 'number') return Number.isFinite(v);
  if (typeof v !== 'object' || depth > 64) return false;
  if (Array.isArray(v)) return v.every((x) => jsonOnly(x, depth + 1));
  const proto = Object.getPrototypeOf(v);
  if (proto !== Object.prototype && proto !== null) return false;
  // An undefined member is simply absent in JSON.
  return Object.values(v).every((x) => x === undefined || jsonOnly(x, depth + 1));
}

/**
 * Calls the native command `cmd` with an arguments object; the promise holds the command's result or
 * is rejected with its error message.
 */
export function invoke(cmd, args = {}) {
  const api = shell();
  if (!api || typeof api.invoke !== 'function') {
    return Promise.reject(new Error(`${cmd}: the native shell is not available`));
  }
  if (!jsonOnly(args)) {
    return Promise.reject(new TypeError(`${cmd}: arguments must be plain JSON data`));
  }
  try {
    return Promise.resolve(api.invoke(cmd, args));
  } catch (e) {
    return Promise.reject(e);
  }
}

/** Subscribes `fn` to the native event `event`; `fn` receives `{payload}`. */
export function listen(event, fn) {
  const api = shell();
  if (!api || typeof api.listen !== 'function') throw new Error(`${event}: the native shell is not available`);
  return api.listen(event, fn);
}

/**
 * The page-global copy hook every desktop page installs first (`window.__ORLIMO_COPY__ = copyHook`):
 * copies go through the native clipboard; the promise holds whether the text got there.
 */
export function copyHook(text) {
  return invoke('write_clipboard', { text: String(text) }).then(() => true, () => false);
}

function asText(msg) {
  if (typeof msg === 'string') return msg;
  try {
    return String(msg);
  } catch {
    // A value whose conversion throws (an object without a prototype, a hostile toString).
    return Object.prototype.toString.call(msg);
  }
}

/**
 * Sends a message to the native log. Its own failure, at once or later, is swallowed: reporting it
 * would feed the reporter its own errors for ever.
 */
export function report(msg) {
  try {
    invoke('js_log', { msg: asText(msg) }).catch(() => {});
  } catch {
    // invoke never throws, but this runs inside the error handlers: nothing may escape from here.
  }
}

function install() {
  if (typeof window === 'undefined' || window.__ORLIMO_REPORTING__) return;
  // Each page bundles its own bridge; a second copy in the same page must not report twice.
  window.__ORLIMO_REPORTING__ = true;
  window.addEventListener('error', (e) => {
    report(`${e.message} @ ${e.filename}:${e.lineno}`);
  });
  window.addEventListener('unhandledrejection', (e) => {
    const r = e.reason;
    let text;
    try {
      text = r && r.stack ? r.stack : asText(r);
    } catch {
      text = asText(r);
    }
    report(`unhandled: ${text}`);
  });
}

install();
