// The result card in a real browser: what a user sees and what each control does.
// Page state the tests keep on window between page.evaluate calls.
/* global before, calls, card, changes, closes:writable, copies, copyOk:writable, settings:writable */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './lib/harness.js';

const { open } = useHarness();

// A card owned the way the pages own it: changes it asks for are merged, cleaned and handed back.
async function openCard(settings = {}, extra = {}) {
  const page = await open({
    modules: { card: 'src/ui/card.js', sm: 'src/ui/settings-model.js' },
    viewport: { width: 480, height: 900 },
    ...extra,
  });
  await page.evaluate((s) => {
    window.settings = t.sm.cleanSettings(s);
    window.changes = [];
    window.closes = 0;
    window.card = new t.card.Card({
      settings,
      onClose: () => closes++,
      onSettingsChange: (patch) => {
        changes.push(patch);
        settings = t.sm.cleanSettings({ ...settings, ...patch });
        card.setSettings(settings);
      },
    });
    document.getElementById('root').append(card.host);
  }, settings);
  return page;
}

const show = (page, text) => page.evaluate((x) => card.show(x) !== null, text);
const texts = (page, sel) => page.locator(sel).allTextContents();
const pressed = (page) => page.locator('.seg button[aria-pressed="true"]').textContent();
const rowValue = (page, label) => page.locator('.row', { hasText: label }).first().locator('.r-v').textContent();
// Each further zone as [city, tag].
const zoneList = (page) => page.evaluate(() => [...card.root.querySelectorAll('.zr')].map((b) => [
  b.querySelector('.zr-city').firstChild.textContent,
  b.querySelector('.zr-city small')?.textContent ?? '',
]));

// The zone of many servers and containers: its ISO row would be the UTC row a second time.
test('in the zone UTC, "ISO 8601 UTC" is listed once, folded and expanded', async () => {
  const page = await openCard({ zone: 'UTC' });
  await show(page, '1730793600');
  assert.deepEqual(await texts(page, '.row .r-k'), ['Unix seconds', 'Milliseconds', 'ISO 8601 UTC']);
  assert.equal(await page.locator('.more').textContent(), '4 more formats');
  await page.locator('.more').click();
  assert.deepEqual(await texts(page, '.row .r-k'),
    ['Unix seconds', 'Milliseconds', 'Microseconds', 'Nanoseconds', 'ISO 8601 UTC', 'RFC 2822', 'SQL datetime']);
  // Shown in another zone, the card lists that zone's ISO row again.
  await page.evaluate(() => { card.displayZone = 'Europe/London'; card.render(); });
  assert.deepEqual((await texts(page, '.row .r-k')).slice(4, 6), ['ISO 8601 UTC', 'ISO 8601 +00:00']);
});

test('"1730793600": the unit switch, the kind line, four rows and "4 more formats"', async () => {
  const page = await openCard({ zone: 'Asia/Kolkata' });
  assert.equal(await show(page, '1730793600'), true);
  assert.deepEqual(await texts(page, '.seg button'), ['s', 'ms', 'µs', 'ns']);
  assert.equal(await pressed(page), 's');
  assert.equal(await page.locator('.src-kind').textContent(), 'Unix seconds · 10 digits');
  assert.equal(await page.locator('.assume').count(), 0);
  assert.deepEqual(await texts(page, '.row .r-k'), ['Unix seconds', 'Milliseconds', 'ISO 8601 UTC', 'ISO 8601 +05:30']);
  assert.deepEqual(await texts(page, '.row .r-v'),
    ['1730793600', '1730793600000', '2024-11-05T08:00:00Z', '2024-11-05T13:30:00+05:30']);
  assert.equal(await page.locator('.more').textContent(), '4 more formats');
  assert.equal(await page.locator('.more').getAttribute('aria-expanded'), 'false');
  assert.equal(await page.locator('.h-time').textContent(), '13:30:00');
  assert.equal(await page.locator('.zchip').textContent(), 'Kolkata UTC+5:30');

  await page.locator('.seg button', { hasText: /^ms$/ }).click();
  assert.equal(await pressed(page), 'ms');
  assert.equal(await rowValue(page, 'ISO 8601 UTC'), '1970-01-21T00:46:33.600Z');

  // More formats is a setting: the card asks its owner, who hands the record back.
  await page.locator('.more').click();
  assert.deepEqual(await page.evaluate(() => changes), [{ moreFormats: true }]);
  assert.deepEqual(await texts(page, '.row .r-k'), ['Unix seconds', 'Milliseconds', 'Microseconds', 'Nanoseconds',
    'ISO 8601 UTC', 'ISO 8601 +05:30', 'RFC 2822', 'SQL datetime']);
  assert.equal(await page.locator('.more').textContent(), 'Fewer formats');
  assert.equal(await page.locator('.more').getAttribute('aria-expanded'), 'true');
});

test('without an owner for settings, "more formats" turns over in the card alone', async () => {
  const page = await open({ modules: { card: 'src/ui/card.js', sm: 'src/ui/settings-model.js' } });
  await page.evaluate(() => {
    window.card = new t.card.Card({ settings: t.sm.cleanSettings({}), mode: 'bare' });
    document.getElementById('root').append(card.host);
    card.show('1730793600');
  });
  assert.equal(await page.locator('.hd .ib').count(), 0); // no close or settings button without handlers
  await page.locator('.more').click();
  assert.equal(await page.locator('.row').count(), 7); // all but the second ISO row of the zone UTC
});

test('microseconds make Microseconds and Nanoseconds main rows', async () => {
  const page = await openCard();
  await show(page, '1730793600123456');
  assert.equal(await pressed(page), 'µs');
  assert.deepEqual(await texts(page, '.row .r-k'),
    ['Unix seconds', 'Milliseconds', 'Microseconds', 'Nanoseconds', 'ISO 8601 UTC']);
  assert.equal(await page.locator('.more').textContent(), '2 more formats');
});

test('text without a zone shows the banner; reading it in Tokyo moves the instant', async () => {
  const page = await openCard({ zone: 'Europe/Berlin' });
  await show(page, '2024-11-05 16:00:00');
  assert.equal(await page.locator('.assume').textContent(), 'No time zone in the text — read as Berlin');
  assert.equal(await page.locator('.src-kind').textContent(), 'ISO 8601 · no time zone');
  assert.equal(await rowValue(page, 'ISO 8601 UTC'), '2024-11-05T15:00:00Z');

  await page.locator('.assume .link').click();
  assert.equal(await page.locator('.pk-title').textContent(), 'Read the text as');
  assert.equal(await page.locator('.et-picker-item[aria-current="true"]').getAttribute('data-zone'), 'Europe/Berlin');
  await page.locator('.et-picker-item[data-zone="Asia/Tokyo"]').click();
  assert.equal(await page.locator('.assume').textContent(), 'No time zone in the text — read as Tokyo');
  assert.equal(await rowValue(page, 'ISO 8601 UTC'), '2024-11-05T07:00:00Z');
  assert.equal(await page.locator('.h-time').textContent(), '08:00:00'); // still shown in Berlin
});

test('another display zone offers "Make default" and tags the default zone', async () => {
  const page = await openCard({ zone: 'Asia/Shanghai', extraZones: ['UTC'] }, { timezoneId: 'Europe/Berlin' });
  await show(page, '1730793600');
  assert.deepEqual(await zoneList(page), [['UTC', ''], ['Berlin', 'this computer']]);
  assert.equal(await page.locator('.mkdef').count(), 0);

  await page.locator('.zr[data-zone="Europe/Berlin"]').click();
  assert.match(await page.locator('.zchip').textContent(), /^Berlin/);
  assert.deepEqual(await zoneList(page), [['UTC', ''], ['Shanghai', 'default']]);
  assert.equal(await page.locator('.mkdef').textContent(), 'Make default');

  // Back to the default zone: the button and the tag go.
  await page.locator('.zr[data-zone="Asia/Shanghai"]').click();
  assert.equal(await page.locator('.mkdef').count(), 0);
  assert.deepEqual(await zoneList(page), [['UTC', ''], ['Berlin', 'this computer']]);

  await page.locator('.zchip').click();
  assert.equal(await page.locator('.pk-title').textContent(), 'Show in');
  await page.locator('.et-picker-item[data-zone="Asia/Tokyo"]').click();
  assert.deepEqual(await zoneList(page), [['UTC', ''], ['Shanghai', 'default'], ['Berlin', 'this computer']]);
  await page.locator('.mkdef').click();
  assert.deepEqual(await page.evaluate(() => changes), [{ zone: 'Asia/Tokyo' }]);
  assert.equal(await page.locator('.mkdef').count(), 0);
  assert.match(await page.locator('.zchip').textContent(), /^Tokyo/);
  assert.deepEqual(await zoneList(page), [['UTC', ''], ['Berlin', 'this computer']]);

  // When the default is the computer's own zone, it is tagged "this computer", not "default".
  await page.evaluate(() => card.setSettings(t.sm.cleanSettings({ ...settings, zone: 'auto' })));
  await page.locator('.zr[data-zone="UTC"]').click();
  assert.deepEqual(await zoneList(page), [['Berlin', 'this computer']]);
});

test('further zones come in order, and one on another day shows its date', async () => {
  const page = await openCard({ zone: 'UTC', extraZones: ['Asia/Tokyo', 'America/Los_Angeles'] });
  await show(page, '2024-11-05T23:30:00Z');
  assert.deepEqual(await zoneList(page), [['Tokyo', ''], ['Los Angeles', '']]);
  assert.deepEqual(await texts(page, '.zr-time'), ['Nov 608:30:00', '15:30:00']);
  assert.deepEqual(await texts(page, '.zr-day'), ['Nov 6']);
  assert.deepEqual(await texts(page, '.zr-off'), ['UTC+9', 'PST']);
  assert.equal(await page.locator('.zr').first().getAttribute('title'), 'Show in Asia/Tokyo');
  assert.equal(await page.locator('.zchip').textContent(), 'UTC'); // not "UTC UTC"
});

test('a time found in longer text shows only that part, and the others in a note', async () => {
  const page = await openCard();
  const text = 'time=2024-11-05T08:00:00.123Z level=info 1730793700';
  await show(page, text);
  assert.equal(await page.locator('.src-text').textContent(), '2024-11-05T08:00:00.123Z');
  assert.equal(await page.locator('.src-text').getAttribute('title'), text);
  assert.equal(await page.locator('.src-kind').textContent(), 'Found in selection · ISO 8601 · UTC');
  assert.deepEqual(await texts(page, '.notes p'), ['1 more time in the selection — select just one to see it']);

  await show(page, 'a 1730793600 b 1730793700 c 1730793800');
  assert.equal(await page.locator('.src-text').textContent(), '1730793600');
  assert.deepEqual(await texts(page, '.notes p'), ['2 more times in the selection — select just one to see it']);
});

test('text that holds no time shows "Nothing to convert"', async () => {
  const page = await openCard();
  assert.equal(await show(page, 'hello'), false);
  assert.equal(await page.locator('.src-text').textContent(), 'hello');
  assert.equal(await page.locator('.src-kind').textContent(), 'Not a time we recognise');
  assert.equal(await page.locator('.empty b').textContent(), 'Nothing to convert');
  assert.equal(await page.locator('.empty code').textContent(), '05/Nov/2024:08:00:00 +0000');
});

test('an instant shown as "now" has no header', async () => {
  const page = await openCard();
  await page.evaluate(() => card.show('', { ns: 1730793600000000000n }));
  assert.equal(await page.locator('.hd').count(), 0);
  assert.equal(await page.locator('.h-time').textContent(), '08:00:00');
  assert.equal(await page.locator('.row').count(), 3); // in the zone UTC, one ISO row
  // A change of zone redraws the same instant, not a parse of the empty text.
  await page.evaluate(() => card.setSettings(t.sm.cleanSettings({ zone: 'Asia/Tokyo' })));
  assert.equal(await page.locator('.h-time').textContent(), '17:00:00');
});

test('hour12 only redraws; dateOrder reads the text again and keeps the chosen reading', async () => {
  const page = await openCard({ dateOrder: 'MDY' });
  await show(page, '05/11/2024');
  assert.deepEqual(await texts(page, '.seg button'), ['MM/DD', 'DD/MM']);
  assert.equal(await pressed(page), 'MM/DD');
  assert.deepEqual(await texts(page, '.notes p'), ['Could be DD/MM/YYYY too — switch above']);
  await page.locator('.seg button', { hasText: 'DD/MM' }).click();
  assert.equal(await pressed(page), 'DD/MM');
  assert.equal(await page.locator('.notes').count(), 0);
  await page.evaluate(() => { window.before = card.result; });

  await page.evaluate(() => card.setSettings(t.sm.cleanSettings({ ...settings, hour12: true })));
  assert.equal(await page.evaluate(() => card.result === before), true);
  assert.equal(await page.locator('.h-ampm').textContent(), 'AM');
  assert.equal(await pressed(page), 'DD/MM');

  await page.evaluate(() => card.setSettings(t.sm.cleanSettings({ ...settings, hour12: true, dateOrder: 'DMY' })));
  assert.equal(await page.evaluate(() => card.result === before), false);
  assert.equal(await pressed(page), 'DD/MM');
  assert.deepEqual(await texts(page, '.notes p'), ['Could be MM/DD/YYYY too — switch above']);
});

test('Escape closes an open zone picker only; without one it closes the card', async () => {
  const page = await openCard();
  await show(page, '1730793600');
  await page.locator('.zchip').click();
  await page.locator('.et-picker-search input').focus();
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.et-picker').count(), 0);
  assert.equal(await page.evaluate(() => closes), 0);

  // From the picker's back button too, Escape leaves the card up.
  await page.locator('.zchip').click();
  await page.locator('[data-act="picker-cancel"]').focus();
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.et-picker').count(), 0);
  assert.equal(await page.evaluate(() => closes), 0);

  await page.locator('.zchip').focus();
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => closes), 1);
});

test('the header buttons call their handlers', async () => {
  const page = await open({ modules: { card: 'src/ui/card.js', sm: 'src/ui/settings-model.js' } });
  await page.evaluate(() => {
    window.calls = [];
    window.card = new t.card.Card({
      settings: t.sm.cleanSettings({}),
      onClose: () => calls.push('close'),
      onSettings: () => calls.push('settings'),
    });
    document.getElementById('root').append(card.host);
    card.show('1730793600');
  });
  assert.equal(await page.locator('[data-act="close"]').getAttribute('title'), 'Close (Esc)');
  await page.locator('[aria-label="Settings"]').click();
  await page.locator('[aria-label="Close"]').click();
  assert.deepEqual(await page.evaluate(() => calls), ['settings', 'close']);
  assert.equal(await page.locator('.card').getAttribute('role'), 'dialog');
  assert.equal(await page.locator('.card').getAttribute('aria-label'), 'Orlimo');
});

test('a copied row is marked for 1400 ms, restarted by a new copy; a failed copy marks nothing', async () => {
  const page = await openCard();
  await show(page, '1730793600');
  await page.clock.install();
  await page.evaluate(() => {
    window.copies = [];
    window.copyOk = true;
    window.__ORLIMO_COPY__ = async (text) => { copies.push(text); return copyOk; };
  });
  const marked = () => page.evaluate(() => [...card.root.querySelectorAll('.row[data-copied]')].map((r) => r.dataset.id));

  await page.locator('.row[data-id="s"]').click();
  assert.deepEqual(await marked(), ['s']);
  assert.equal(await page.locator('.row[data-id="s"] .r-c').textContent(), ' Copied');
  await page.clock.runFor(1000);
  await page.locator('.row[data-id="iso-utc"]').click();
  assert.deepEqual(await marked(), ['iso-utc']);
  await page.clock.runFor(1000);
  assert.deepEqual(await marked(), ['iso-utc']);
  await page.clock.runFor(400);
  assert.deepEqual(await marked(), []);
  assert.equal(await page.locator('.row[data-id="s"] .r-c').textContent(), 'Copy');

  await page.evaluate(() => { copyOk = false; });
  await page.locator('.row[data-id="ms"]').click();
  assert.deepEqual(await marked(), []);
  assert.deepEqual(await page.evaluate(() => copies), ['1730793600', '2024-11-05T08:00:00Z', '1730793600000']);
});

test('the theme setting sets data-theme on the host; "auto" leaves it off', async () => {
  const page = await openCard({ theme: 'dark' });
  await show(page, '1730793600');
  assert.equal(await page.evaluate(() => card.host.getAttribute('data-theme')), 'dark');
  assert.equal(await page.evaluate(() => card.host.getAttribute('data-mode')), 'float');
  const bg = () => page.locator('.card').evaluate((c) => getComputedStyle(c).backgroundColor);
  assert.equal(await bg(), 'rgb(50, 51, 53)');
  await page.evaluate(() => card.setSettings(t.sm.cleanSettings({ theme: 'auto' })));
  assert.equal(await page.evaluate(() => card.host.hasAttribute('data-theme')), false);
  assert.equal(await bg(), 'rgb(255, 255, 255)'); // the page prefers light
});

test('text from the selection is escaped, never markup', async () => {
  const page = await openCard();
  await show(page, '<img src=x onerror="window.pwned=1">');
  assert.equal(await page.locator('.src-text').textContent(), '<img src=x onerror="window.pwned=1">');
  assert.equal(await page.evaluate(() => card.root.querySelector('img')), null);
});

test('a floating card plays its entrance for every new text, not for a redraw', async () => {
  const page = await openCard();
  const got = await page.evaluate(() => {
    card.show('1730793600');
    card.el.getAnimations().forEach((a) => a.finish()); // the entrance is over
    const playing = () => card.el.getAnimations().length;
    const after = playing();
    card.render();
    const redraw = playing();
    card.show('1730793700');
    return { after, redraw, fresh: playing(), containers: card.root.querySelectorAll('.card').length };
  });
  assert.deepEqual(got, { after: 0, redraw: 0, fresh: 1, containers: 1 });
});
