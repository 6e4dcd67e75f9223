// Shared by the picker's browser tests: a page with the tokens and shared styles, and a mount helper that
// records what the picker reports.
export const PICKER_MODULES = { picker: 'src/ui/picker.js', css: 'src/ui/ui-css.js' };

// 2024-11-05T08:00:00Z: a Tuesday after the American change back to standard time.
export const NOV5 = '1730793600000000000';

export const PICKER_PAGE_CSS = 'body{margin:0;padding:16px;background:var(--fw-bg);font-family:var(--fw-font-sans)}' +
  '#root{width:340px;padding:10px;border-radius:12px;background:var(--fw-surface);box-shadow:var(--fw-shadow-card)}';

/** Opens a page and mounts a picker in #root; opts as for mountPicker, with `ns` as decimal text. */
export async function openPicker(h, opts = {}, pageOpts = {}) {
  const page = await h.open({ modules: PICKER_MODULES, css: PICKER_PAGE_CSS, timezoneId: 'Europe/Berlin', ...pageOpts });
  await page.evaluate(() => {
    const style = document.createElement('style');
    style.textContent = t.css.tokensCss(':root') + t.css.UI_CSS;
    document.head.prepend(style);
  });
  await mountIn(page, opts);
  return page;
}

export async function mountIn(page, opts) {
  await page.evaluate((opts) => {
    window.picks = [];
    window.cancels = 0;
    window.handle = t.picker.mountPicker(document.getElementById('root'), {
      ...opts,
      ns: opts.ns === undefined ? undefined : BigInt(opts.ns),
      onPick: (zone) => window.picks.push(zone),
      onCancel: opts.noCancel ? undefined : () => { window.cancels += 1; },
    });
  }, opts);
  await page.waitForFunction(() => document.activeElement?.matches('.et-picker-search input'));
}

/** The rows as a person reads them: city, identifier, time, offset; and which is active and current. */
export function rows(page) {
  return page.$$eval('.et-picker-item', (items) => items.map((b) => ({
    zone: b.dataset.zone,
    text: [...b.children].map((s) => s.textContent),
    active: b.hasAttribute('data-active'),
    current: b.getAttribute('aria-current'),
  })));
}
