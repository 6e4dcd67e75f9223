// Pictures of the popup's content for review by eye, in build/screens/: the converter's main view and its
// settings view, signed in and out, in the light and the dark theme. The checks only make sure that each
// picture shows the whole view and that no text spills out of its box.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './lib/harness.js';
import { openConverter } from './lib/popup-page.js';

const h = useHarness();

const SETTINGS = { zone: 'Asia/Shanghai', extraZones: ['UTC', 'America/New_York'] };
const SIGNED_IN = { signedIn: true, name: 'Mei Lin', email: 'mei.lin@example.com' };
const SIGNED_OUT = { signedIn: false };

// Elements of the view (the card's shadow tree aside: its rows reach past their box on purpose) whose content
// is wider than their own box: text that a person would see cut or overlapping.
const spills = (page) => page.evaluate(() => [...document.querySelectorAll('.et-pop *')]
  .filter((e) => e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).overflowX === 'visible' && e.clientWidth > 0)
  .map((e) => e.className || e.tagName));

async function shoot(page, name) {
  assert.deepEqual(await spills(page), [], name);
  const box = await page.locator('.et-pop').boundingBox();
  assert.ok(box.width === 380 && box.height >= 540, `${name}: ${JSON.stringify(box)}`);
  await h.screenshot(page.locator('.et-pop'), name);
}

for (const scheme of ['light', 'dark']) {
  test(`converter pictures, ${scheme}`, async () => {
    for (const [who, account] of [['signed-out', SIGNED_OUT], ['signed-in', SIGNED_IN]]) {
      const page = await openConverter(h, { settings: SETTINGS, account, extra: true }, { colorScheme: scheme });
      await shoot(page, `converter-main-${who}-${scheme}`);
      await page.locator('[data-hint="2024-11-05T08:00:00Z"]').click();
      await shoot(page, `converter-result-${who}-${scheme}`);
      await page.locator('[data-act="settings"]').first().click();
      await shoot(page, `converter-settings-${who}-${scheme}`);
      if (who === 'signed-in') {
        // The account box sits below the form: the view scrolls to it.
        await page.locator('.et-account').scrollIntoViewIfNeeded();
        await shoot(page, `converter-account-${who}-${scheme}`);
      }
      assert.deepEqual(page.errors, []);
      await page.context().close();
    }
    // No account option; the settings form with its default-zone picker open.
    const page = await openConverter(h, { settings: SETTINGS, view: 'settings' }, { colorScheme: scheme });
    await page.locator('[data-open="zone"]').click();
    await page.locator('.et-picker-item').first().waitFor();
    await shoot(page, `converter-settings-picker-${scheme}`);
    await page.locator('[data-act="back"]').click();
    await shoot(page, `converter-main-no-account-${scheme}`);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
}
