// Shared by the settings form's and the converter's browser tests: a page styled as the popup page is (the
// tokens for ":root" and the shared styles), and owners that record what the views report.
/* global calls, changes, conv, form, owner */
export const POPUP_MODULES = {
  form: 'src/ui/settings-form.js',
  conv: 'src/ui/converter.js',
  sm: 'src/ui/settings-model.js',
  css: 'src/ui/ui-css.js',
};

const POPUP_CSS = 'html,body{margin:0}body{background:var(--fw-surface)}';

async function openStyled(h, pageOpts) {
  const page = await h.open({
    modules: POPUP_MODULES,
    css: POPUP_CSS,
    timezoneId: 'Europe/Berlin',
    viewport: { width: 380, height: 600 },
    ...pageOpts,
  });
  await page.evaluate(() => {
    const style = document.createElement('style');
    style.textContent = t.css.tokensCss(':root') + t.css.UI_CSS;
    document.head.prepend(style);
  });
  return page;
}

/**
 * A page with the settings form in #root. window.changes collects the patches; while window.owner is true
 * (the default) each patch is merged, cleaned and handed back with update, as the pages do.
 */
export async function openForm(h, { settings = {}, trigger, appearance } = {}, pageOpts = {}) {
  const page = await openStyled(h, pageOpts);
  await page.evaluate(({ settings, trigger, appearance }) => {
    window.settings = t.sm.cleanSettings(settings);
    window.changes = [];
    window.owner = true;
    window.form = t.form.mountSettings(document.getElementById('root'), {
      settings: window.settings,
      trigger,
      appearance,
      onChange(patch) {
        changes.push(patch);
        if (!owner) return;
        window.settings = t.sm.cleanSettings({ ...window.settings, ...patch });
        form.update(window.settings);
      },
    });
  }, { settings, trigger, appearance });
  return page;
}

/**
 * A page with the converter in #root, owned the way the popup page owns it.
 * opts: settings, view, account (a status record, or absent for no account option), extra (fill the
 * page's section), version, at (an ISO time: the page's clock stands still there from before the mount, and
 * moves only with page.clock.runFor), hiddenAtMount (the document is hidden before the mount). window.changes collects the patches; window.calls the account calls;
 * window.ticks counts the writes of the big "Now" number.
 */
export async function openConverter(h, opts = {}, pageOpts = {}) {
  const page = await openStyled(h, pageOpts);
  if (opts.at) await stopClockAt(page, opts.at);
  if (opts.hiddenAtMount) await setHidden(page, true);
  await page.evaluate((o) => {
    window.settings = t.sm.cleanSettings(o.settings || {});
    window.changes = [];
    window.calls = [];
    window.accountStatus = o.account || null;
    window.ticks = 0;
    const root = document.getElementById('root');
    new MutationObserver((records) => {
      for (const r of records) if (r.target.matches?.('.et-now .big')) window.ticks++;
    }).observe(root, { childList: true, subtree: true });
    const account = o.account && {
      get: () => window.accountStatus,
      signIn: () => { calls.push('signIn'); return window.accountResult || Promise.resolve(); },
      signOut: () => { calls.push('signOut'); return window.accountResult || Promise.resolve(); },
      manage: () => { calls.push('manage'); },
    };
    window.conv = t.conv.mountConverter(root, {
      getSettings: () => window.settings,
      changeSettings(patch) {
        changes.push(patch);
        window.settings = t.sm.cleanSettings({ ...window.settings, ...patch });
        conv.setSettings(window.settings);
      },
      account: account || undefined,
      version: o.version ?? '0.1.2',
      view: o.view,
      settingsExtra: o.extra ? (el) => { el.innerHTML = '<p class="page-extra">Also in browsers</p>'; } : undefined,
    });
  }, opts);
  return page;
}

/**
 * Makes the page's document hidden or visible, with the browser's `visibilitychange`. Headless Chromium keeps
 * every page visible (minimising its window or opening another tab changes nothing), so the test gives the
 * page the same signal a hidden popup window gives its webview.
 */
export function setHidden(page, hidden) {
  return page.evaluate((hidden) => {
    const state = hidden ? 'hidden' : 'visible';
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

/** Installs the page's fake clock standing still at `iso`: timers then fire only through page.clock.runFor. */
export async function stopClockAt(page, iso) {
  const at = new Date(iso);
  await page.clock.install({ time: new Date(at.getTime() - 1000) });
  await page.clock.pauseAt(at);
}
