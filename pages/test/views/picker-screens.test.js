// Screenshots of the zone picker as a person sees it, saved under build/screens/ for a look by eye:
// light and dark, 24- and 12-hour, and a search for "pst". Each also checks that nothing spills out of a row.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { stat } from 'node:fs/promises';
import { useHarness } from './lib/harness.js';
import { openPicker, NOV5 } from './lib/picker-page.js';

const h = useHarness();

const SCREENS = [
  // name, system colour scheme, 12-hour, search
  ['picker-light-24h', 'light', false, ''],
  ['picker-light-12h', 'light', true, ''],
  ['picker-dark-24h', 'dark', false, ''],
  ['picker-dark-12h', 'dark', true, ''],
  ['picker-light-pst', 'light', false, 'pst'],
  ['picker-dark-pst', 'dark', true, 'pst'],
];

for (const [name, colorScheme, hour12, query] of SCREENS) {
  test(name, async () => {
    const page = await openPicker(h, { ns: NOV5, auto: true, current: 'auto', hour12 }, {
      colorScheme, viewport: { width: 400, height: 420 },
    });
    if (query) await page.fill('.et-picker-search input', query);
    // Park the pointer on the third row, as if the user were about to click it.
    await page.hover('.et-picker-list li:nth-child(3)');
    const spill = await page.$$eval('.et-picker-item > span', (spans) => spans
      .filter((s) => s.getBoundingClientRect().right > s.parentElement.getBoundingClientRect().right + 0.5)
      .map((s) => s.textContent));
    assert.deepEqual(spill, []);
    const file = await h.screenshot(page.locator('#root'), name);
    assert.ok((await stat(file)).size > 1000);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
}
