// The card page's own rules in a real browser, against a small stand-in for the shell's page API: the
// selection rule's whole table, dismissals, Escape, the keyboard rule, the settings rule and a failing
// start. The end-to-end suite drives the same page in the real window, but the native watcher always
// sends `alt` false and an empty `app`, and never a "key" dismissal, so those rows are tried here.
// Page state the tests keep on window between page.evaluate calls.
/* global calls, emit, handlers */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './lib/harness.js';

const { open } = useHarness();

const shell = (settings, fail = {}) => `<div id="app"></div><script>
window.calls = [];
window.handlers = {};
window.__ORLIMO__ = {
  invoke(cmd, args) {
    calls.push({ cmd, args });
    if (${JSON.stringify(fail)}[cmd]) return Promise.reject(new Error(cmd + ' failed'));
    return Promise.resolve(cmd === 'get_settings' ? ${JSON.stringify(settings)} : null);
  },
  listen(event, fn) { (handlers[event] ||= []).push(fn); },
};
window.emit = (event, payload) => handlers[event].forEach((fn) => fn({ payload }));
</script>`;

async function openPage(settings = {}, fail = {}) {
  const page = await open({ html: shell(settings, fail), modules: { page: 'src/desktop/card.js' }, viewport: { width: 600, height: 800 } });
  if (!fail.get_settings) await page.waitForFunction(() => window.handlers.settings);
  return page;
}

const ANCHOR = { x: 500, y: 300, w: 1, h: 18, physical: false };
const sel = (text, more = {}) => ({ text, anchor: ANCHOR, force: false, alt: false, app: { name: '', id: '' }, ...more });
const CHROME = { name: 'Google Chrome', id: 'com.google.Chrome' };

/** Emits the events in order and answers the placing commands they caused (resize_card left out). */
const run = (page, events) =>
  page.evaluate((events) => {
    const from = calls.length;
    for (const [event, payload] of events) emit(event, payload);
    return calls.slice(from).filter((c) => c.cmd !== 'resize_card').map((c) => (c.cmd === 'place_card' ? `place pill=${c.args.pill}` : c.cmd));
  }, events);

test('the selection rule, row by row, from nothing shown and from a card already up', async () => {
  const CASES = [
    // [settings, selection, with nothing shown, with a card up]
    [{ inBrowsers: false }, sel('1730793600', { app: CHROME }), [], []],
    [{ inBrowsers: true }, sel('1730793600', { app: CHROME }), ['place pill=true'], ['place pill=true']],
    [{ trigger: 'modifier' }, sel('1730793600'), [], []],
    [{}, sel('hello'), [], ['hide_card']],
    [{}, sel('1730793600'), ['place pill=true'], ['place pill=true']],
    [{ trigger: 'instant' }, sel('1730793600'), ['place pill=false'], ['place pill=false']],
    [{ trigger: 'modifier' }, sel('1730793600', { alt: true }), ['place pill=false'], ['place pill=false']],
    [{ trigger: 'modifier', inBrowsers: false }, sel('hello', { force: true, app: CHROME }), ['place pill=false'], ['place pill=false']],
    [{}, sel('1730793600', { app: null }), ['place pill=true'], ['place pill=true']],
  ];
  // One page for all rows: each row's settings arrive as a settings event, as the native side sends them.
  const page = await openPage();
  for (const [settings, selection, fromNothing, fromCard] of CASES) {
    const what = `${JSON.stringify(settings)} ${JSON.stringify(selection)}`;
    await run(page, [['settings', settings], ['dismiss', null]]);
    assert.deepEqual(await run(page, [['selection', selection]]), fromNothing, `${what}, nothing shown`);
    await run(page, [['dismiss', null], ['selection', sel('1730793600', { force: true })]]);
    assert.deepEqual(await run(page, [['selection', selection]]), fromCard, `${what}, a card up`);
  }
});

test('the pill: 40 x 40, then a click places the full card at the same anchor', async () => {
  const page = await openPage();
  await run(page, [['selection', sel('1730793600')]]);
  await page.locator('orlimo-pill button').click();
  const places = await page.evaluate(() => calls.filter((c) => c.cmd === 'place_card').map((c) => c.args));
  assert.deepEqual(places[0], { w: 40, h: 40, anchor: ANCHOR, pill: true });
  assert.equal(places.length, 2);
  assert.deepEqual({ ...places[1], h: 0 }, { w: 400, h: 0, anchor: ANCHOR, pill: false });
  assert.ok(places[1].h > 300);
});

test('dismissals: "key" takes a pill away but leaves a card; null takes both; nothing shown sends nothing', async () => {
  const page = await openPage();
  const pill = [['selection', sel('1730793600')]];
  const card = [['selection', sel('1730793600', { force: true })]];
  assert.deepEqual(await run(page, [...pill, ['dismiss', 'key']]), ['place pill=true', 'hide_card']);
  assert.deepEqual(await run(page, [...card, ['dismiss', 'key']]), ['place pill=false']);
  assert.deepEqual(await run(page, [['dismiss', null]]), ['hide_card']);
  assert.deepEqual(await run(page, [['dismiss', null], ['dismiss', 'key']]), []);
});

test('Escape hides, also with nothing shown, once per press; in the zone picker it only closes the picker', async () => {
  const page = await openPage({ trigger: 'instant' });
  const hides = () => page.evaluate(() => calls.filter((c) => c.cmd === 'hide_card').length);
  await page.keyboard.press('Escape');
  assert.equal(await hides(), 1, 'nothing shown');
  await run(page, [['selection', sel('1730793600')]]);
  await page.locator('orlimo-card .zchip').click();
  await page.locator('orlimo-card input').press('Escape');
  assert.equal(await hides(), 1, 'the picker closed, the card stays');
  await page.locator('orlimo-card .row').first().focus();
  await page.keyboard.press('Escape');
  assert.equal(await hides(), 2, 'inside the card: one hide_card');
});

test('the keyboard rule: a press on the zone chip asks for the keyboard before the picker opens; a copy row does not; the closed picker gives it back', async () => {
  const page = await openPage({ trigger: 'instant' });
  await run(page, [['selection', sel('2024-11-05 16:00:00')]]);
  const asked = () => page.evaluate(() => calls.filter((c) => c.cmd === 'card_keyboard' && c.args.on !== false).length);
  const givenBack = () => page.evaluate(() => calls.filter((c) => c.cmd === 'card_keyboard' && c.args.on === false).length);
  await page.locator('orlimo-card .row').first().click();
  assert.equal(await asked(), 0);
  await page.locator('orlimo-card .zchip').click();
  assert.equal(await asked(), 1);
  await page.locator('orlimo-card input').click();
  assert.equal(await asked(), 2);
  assert.equal(await givenBack(), 0, 'kept while the picker is open');
  await page.locator('orlimo-card [data-act="picker-cancel"]').click();
  await page.waitForFunction(() => calls.some((c) => c.cmd === 'card_keyboard' && c.args.on === false));
  await page.locator('orlimo-card [data-act="pick-source"]').click();
  assert.equal(await asked(), 3);
  assert.equal(await givenBack(), 1);
});

test('settings: an event re-reads the shown text in the new zone; the card\'s own changes are saved whole', async () => {
  const page = await openPage({ trigger: 'instant', zone: 'Europe/Berlin' });
  await run(page, [['selection', sel('2024-11-05 16:00:00')]]);
  const seconds = () => page.locator('orlimo-card .row .r-v').first().textContent();
  assert.equal(await seconds(), '1730818800');
  await page.evaluate(() => emit('settings', { zone: 'Asia/Tokyo', trigger: 'instant', extraZones: 'nonsense' }));
  assert.equal(await seconds(), '1730790000');
  const before = await page.evaluate(() => calls.filter((c) => c.cmd === 'place_card').length);
  await page.locator('orlimo-card .more').click();
  const saved = await page.evaluate(() => calls.filter((c) => c.cmd === 'set_settings').map((c) => c.args.value));
  assert.equal(saved.length, 1);
  assert.equal(saved[0].zone, 'Asia/Tokyo');
  assert.equal(saved[0].moreFormats, true);
  assert.deepEqual(saved[0].extraZones, ['UTC'], 'the record is cleaned');
  await page.waitForFunction(() => calls.some((c) => c.cmd === 'resize_card'));
  assert.equal(await page.evaluate(() => calls.filter((c) => c.cmd === 'place_card').length), before);
});

test('a failing get_settings leaves the page inert and is reported; a failing copy answers false', async () => {
  const page = await openPage({}, { get_settings: true });
  await page.waitForFunction(() => calls.some((c) => c.cmd === 'js_log'));
  const got = await page.evaluate(() => ({ listened: Object.keys(handlers), log: calls.find((c) => c.cmd === 'js_log').args.msg }));
  assert.deepEqual(got.listened, []);
  assert.match(got.log, /^unhandled: .*get_settings failed/);

  const copying = await openPage({}, { write_clipboard: true });
  assert.equal(await copying.evaluate(() => window.__ORLIMO_COPY__('x')), false);
  const ok = await openPage();
  assert.equal(await ok.evaluate(() => window.__ORLIMO_COPY__('x')), true);
  assert.deepEqual(await ok.evaluate(() => calls.at(-1)), { cmd: 'write_clipboard', args: { text: 'x' } });
});
