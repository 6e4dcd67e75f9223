// The settings form in a real browser: the patches it reports, the record it shows, its zone pickers and
// its layout in the narrow popup.
/* global form */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './lib/harness.js';
import { openForm } from './lib/popup-page.js';

const h = useHarness();

const pressed = (page, key) => page.locator(`[data-key="${key}"] [aria-pressed="true"]`).textContent();
const changes = (page) => page.evaluate(() => window.changes);
const chipZones = (page) => page.$$eval('.et-chip [data-remove]', (bs) => bs.map((b) => b.dataset.remove));
const pickerRows = (page) => page.$$eval('[data-picker] .et-picker-item', (bs) => bs.map((b) => b.dataset.zone));
const openPickers = (page) => page.$$eval('[data-picker]', (ps) => ps.map((p) => p.previousElementSibling?.querySelector('[data-open]')?.dataset.open));

test('each segment reports its key with a typed value; the form shows it only once the owner hands it back', async () => {
  const page = await openForm(h, { settings: { hour12: true } });
  await page.evaluate(() => { window.owner = false; });
  const CASES = [
    // key, button label, patch, what was pressed before
    ['hour12', '24-hour', { hour12: false }, '12-hour'],
    ['hour12', '12-hour', { hour12: true }, '12-hour'],
    ['numberUnit', 'µs', { numberUnit: 'us' }, 'Auto'],
    ['numberUnit', 'ns', { numberUnit: 'ns' }, 'Auto'],
    ['dateOrder', '4 May', { dateOrder: 'DMY' }, 'Auto'],
    ['trigger', 'Only with Alt held', { trigger: 'modifier' }, 'Show a button'],
    ['theme', 'Dark', { theme: 'dark' }, 'Auto'],
  ];
  for (const [key, label, patch, before] of CASES) {
    await page.evaluate(() => { window.changes = []; });
    await page.locator(`[data-key="${key}"] button`, { hasText: label }).click();
    assert.deepEqual(await changes(page), [patch], label);
    assert.equal(await pressed(page, key), before, `${label}: no update, no change`);
  }
  // The owner's record arrives: the pressed segments follow it.
  await page.evaluate(() => form.update(t.sm.cleanSettings({ hour12: false, numberUnit: 'us', theme: 'light' })));
  assert.equal(await pressed(page, 'hour12'), '24-hour');
  assert.equal(await pressed(page, 'numberUnit'), 'µs');
  assert.equal(await pressed(page, 'theme'), 'Light');
  assert.deepEqual(page.errors, []);
});

test('the sections and rows, with the default zone and the date-order example in the page language', async () => {
  const CASES = [
    // page language, computer's zone, zone setting, default-zone button, date-order example
    ['en-US', 'Asia/Tokyo', 'auto', 'Auto · Tokyo UTC+9', 'Apr 5'],
    ['en-GB', 'Asia/Tokyo', 'Asia/Kolkata', 'Kolkata UTC+5:30', '4 May'],
    ['de-DE', 'America/Sao_Paulo', 'auto', 'Auto · Sao Paulo UTC\u22123', '4 May'],
  ];
  for (const [locale, timezoneId, zone, button, example] of CASES) {
    const page = await openForm(h, { settings: { zone } }, { locale, timezoneId });
    assert.deepEqual(await page.locator('.et-set-group h3').allTextContents(), ['Time zone', 'Reading', 'Pop-up']);
    assert.equal(await page.locator('[data-open="zone"]').textContent(), button);
    const explanation = await page.locator('.et-set-row', { hasText: '04/05/2024 means' }).locator('small').textContent();
    assert.ok(explanation.endsWith(`Auto follows your system language (${example}).`), `${locale}: ${explanation}`);
    await page.context().close();
  }
});

test('trigger false drops the "Pop-up" section; appearance false keeps only its first row', async () => {
  const CASES = [
    [{}, ['Time zone', 'Reading', 'Pop-up'], ['When you select a time', 'Appearance']],
    [{ trigger: false }, ['Time zone', 'Reading'], []],
    [{ appearance: false }, ['Time zone', 'Reading', 'Pop-up'], ['When you select a time']],
  ];
  for (const [flags, headings, popRows] of CASES) {
    const page = await openForm(h, flags);
    assert.deepEqual(await page.locator('.et-set-group h3').allTextContents(), headings, JSON.stringify(flags));
    const labels = await page.$$eval('.et-set-group:nth-child(3) .et-set-label', (ls) => ls.map((l) => l.firstChild.textContent));
    assert.deepEqual(labels, popRows, JSON.stringify(flags));
    await page.context().close();
  }
});

test('extra zones: remove and add chips, a listed zone moves to the end, never more than four', async () => {
  const page = await openForm(h, { settings: { extraZones: ['UTC', 'Asia/Tokyo', 'Europe/London', 'Asia/Kolkata'] } });
  assert.equal(await page.locator('.et-chip-add').count(), 0);
  assert.deepEqual(await page.locator('.et-chip').allTextContents(), ['UTC', 'Tokyo', 'London', 'Kolkata']);

  await page.locator('[aria-label="Remove Asia/Tokyo"]').click();
  assert.deepEqual(await changes(page), [{ extraZones: ['UTC', 'Europe/London', 'Asia/Kolkata'] }]);
  assert.equal(await page.locator('.et-chip-add').textContent(), ' Add');

  // A zone already listed moves to the end.
  await page.locator('.et-chip-add').click();
  await page.locator('[data-picker] [data-zone="UTC"]').click();
  assert.deepEqual(await chipZones(page), ['Europe/London', 'Asia/Kolkata', 'UTC']);
  assert.deepEqual(await openPickers(page), []);

  // A new zone is appended; at four the add chip goes.
  await page.locator('.et-chip-add').click();
  await page.fill('[data-picker] input', 'sydney');
  await page.keyboard.press('Enter');
  assert.deepEqual(await chipZones(page), ['Europe/London', 'Asia/Kolkata', 'UTC', 'Australia/Sydney']);
  assert.equal(await page.locator('.et-chip-add').count(), 0);
  assert.ok((await changes(page)).every((p) => p.extraZones.length <= 4));
  assert.deepEqual(page.errors, []);
});

test('one picker at a time: a second click closes it, "Add" switches to the extra-zone picker, Escape closes', async () => {
  const page = await openForm(h, { settings: { zone: 'Asia/Kolkata' } }, { timezoneId: 'Asia/Tokyo' });
  const zoneButton = page.locator('[data-open="zone"]');
  await zoneButton.click();
  assert.deepEqual(await openPickers(page), ['zone']);
  // The default-zone picker offers "auto" first and marks the current zone.
  assert.equal((await pickerRows(page))[0], 'auto');
  assert.equal(await page.locator('[data-picker] [aria-current="true"]').getAttribute('data-zone'), 'Asia/Kolkata');
  await page.waitForFunction(() => document.activeElement.matches('[data-picker] input'));

  await zoneButton.click();
  assert.deepEqual(await openPickers(page), []);

  await zoneButton.click();
  await page.locator('.et-chip-add').click();
  assert.deepEqual(await openPickers(page), ['extra']);
  // The extra-zone picker never offers "auto", not even for a blank search.
  assert.ok(!(await pickerRows(page)).includes('auto'));
  await page.fill('[data-picker] input', '  ');
  assert.ok(!(await pickerRows(page)).includes('auto'));

  await page.locator('[data-picker] input').press('Escape');
  assert.deepEqual(await openPickers(page), []);
  // Focus goes back to the control that opened the picker.
  assert.ok(await page.evaluate(() => document.activeElement.matches('[data-open="extra"]')));

  // Choosing "auto" as the default zone reports it as such.
  await zoneButton.click();
  await page.locator('[data-picker] [data-zone="auto"]').click();
  assert.deepEqual(await changes(page), [{ zone: 'auto' }]);
  assert.equal(await zoneButton.textContent(), 'Auto · Tokyo UTC+9');
  assert.deepEqual(await openPickers(page), []);
  assert.deepEqual(page.errors, []);
});

test('a record from elsewhere keeps an open picker open, unless four extra zones leave nothing to add', async () => {
  const page = await openForm(h, { settings: { extraZones: ['UTC'] } });
  await page.locator('[data-open="zone"]').click();
  await page.evaluate(() => form.update(t.sm.cleanSettings({ hour12: true })));
  assert.deepEqual(await openPickers(page), ['zone']);
  // The fresh picker shows 12-hour times.
  assert.match(await page.locator('[data-picker] [data-zone="UTC"] .et-pz-time').textContent(), / [AP]M$/);

  await page.locator('.et-chip-add').click();
  await page.evaluate(() => form.update(t.sm.cleanSettings({ extraZones: ['UTC', 'Asia/Tokyo', 'Asia/Dubai', 'Europe/Paris'] })));
  assert.deepEqual(await openPickers(page), []);
  assert.equal(await page.locator('.et-chip-add').count(), 0);
});

test('in the 380px popup every row with a segmented control is stacked; a wide form keeps them side by side but the trigger row', async () => {
  const layout = (page) => page.$$eval('.et-set-row:has(> .et-seg)', (rows) => rows.map((r) => {
    const label = r.querySelector('.et-set-label').getBoundingClientRect();
    const seg = r.querySelector('.et-seg').getBoundingClientRect();
    const box = r.getBoundingClientRect();
    return { col: r.classList.contains('et-set-col'), stacked: seg.top >= label.bottom - 0.5, start: Math.abs(seg.left - box.left) < 0.5, inside: seg.right <= box.right + 0.5 };
  }));
  for (const [width, stacked] of [[352, true], [640, false]]) {
    const page = await openForm(h, {}, { viewport: { width: width + 40, height: 900 }, css: `#root{width:${width}px;padding:0 20px}` });
    const rows = await layout(page);
    assert.equal(rows.length, 5);
    for (const r of rows) {
      assert.equal(r.stacked, stacked || r.col, `${width}px`);
      if (stacked) assert.ok(r.start, 'the control starts at the row start');
      assert.ok(r.inside, `${width}px: the control stays inside its row`);
    }
    await page.context().close();
  }
});
