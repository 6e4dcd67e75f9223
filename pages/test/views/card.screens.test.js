// Pictures of the card for review by eye, in build/screens/: each sample text, and the zone picker
// open, in the light and the dark theme. The checks here only make sure each picture shows a card.
// Page state the tests keep on window between page.evaluate calls.
/* global card, settings:writable */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './lib/harness.js';

const { open, screenshot } = useHarness();

const SAMPLES = [
  ['unix-seconds', '1730793600'],
  ['local-datetime', '2024-11-05 16:00:00'],
  ['ambiguous-date', '05/11/2024'],
  ['log-line', 'time=2024-11-05T08:00:00.123Z level=info 1730793700'],
  ['cst', '2024-11-05T08:00:00 CST'],
  ['nothing', 'hello'],
];

// The page behind the card, as the desktop would be: a plain background in the theme's colour.
const PAGE_CSS = 'html,body{margin:0}body{padding:24px;background:#FAFBFE}' +
  '@media (prefers-color-scheme: dark){body{background:#121314}}';

async function openCard(colorScheme) {
  const page = await open({
    modules: { card: 'src/ui/card.js', sm: 'src/ui/settings-model.js', float: 'src/ui/float.js' },
    viewport: { width: 440, height: 900 },
    css: PAGE_CSS,
    colorScheme,
    timezoneId: 'Europe/Berlin',
  });
  await page.evaluate(() => {
    window.settings = t.sm.cleanSettings({ zone: 'Asia/Shanghai', extraZones: ['UTC', 'America/New_York'] });
    window.card = new t.card.Card({
      settings,
      onClose() {},
      onSettings() {},
      onSettingsChange(patch) {
        settings = t.sm.cleanSettings({ ...settings, ...patch });
        card.setSettings(settings);
      },
    });
    document.getElementById('root').append(card.host);
  });
  return page;
}

// The card's box with room for its shadow.
async function shoot(page, name) {
  const b = await page.locator('.card').boundingBox();
  assert.ok(b && b.height > 60, `${name}: no card drawn`);
  const m = 20;
  return screenshot(page, name, { clip: { x: b.x - m, y: b.y - m, width: b.width + 2 * m, height: b.height + 2 * m } });
}

for (const scheme of ['light', 'dark']) {
  test(`card pictures, ${scheme}`, async () => {
    const page = await openCard(scheme);
    for (const [name, text] of SAMPLES) {
      await page.evaluate((x) => card.show(x), text);
      await shoot(page, `card-${name}-${scheme}`);
    }
    // A copied row, and the hint on the row under the pointer.
    await page.evaluate(() => {
      window.__ORLIMO_COPY__ = async () => true;
      card.show('1730793600123');
    });
    await page.locator('.row[data-id="iso-utc"]').click();
    await page.locator('.row[data-id="ms"]').hover();
    await shoot(page, `card-copied-${scheme}`);

    await page.evaluate(() => card.show('1730793600'));
    await page.locator('.zchip').click();
    await page.locator('.et-picker-item').first().waitFor();
    await shoot(page, `card-picker-${scheme}`);

    // The pill, on the same background.
    await page.evaluate(() => {
      card.host.remove();
      document.getElementById('root').append(t.float.createPill(() => {}));
    });
    const b = await page.locator('orlimo-pill button').boundingBox();
    await screenshot(page, `pill-${scheme}`, { clip: { x: b.x - 12, y: b.y - 12, width: b.width + 24, height: b.height + 24 } });
    await page.context().close();
  });
}
