// The welcome page in a real browser, against a small stand-in for the shell's page API: its texts, the
// samples tried with the in-page floater in the default zone, the card's settings saved, and a failing
// start. The end-to-end suite selects a sample with the pointer in the real welcome window.
/* global calls, emit */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './lib/harness.js';

const { open, screenshot } = useHarness();

const shell = (settings, fail = {}) => `<div id="app"></div><script>
window.calls = [];
const handlers = {};
window.emit = (event, payload) => (handlers[event] || []).forEach((fn) => fn({ payload }));
window.__ORLIMO__ = {
  invoke(cmd, args) {
    calls.push({ cmd, args });
    if (${JSON.stringify(fail)}[cmd]) return Promise.reject(new Error(cmd + ' failed'));
    return Promise.resolve(cmd === 'get_settings' ? ${JSON.stringify(settings)} : null);
  },
  listen(event, fn) { (handlers[event] ||= []).push(fn); },
};
</script>`;

async function openWelcome(settings = {}, fail = {}) {
  const page = await open({ html: shell(settings, fail), modules: { page: 'src/desktop/welcome.js' }, viewport: { width: 640, height: 700 }, timezoneId: 'Europe/Berlin' });
  await page.waitForFunction(() => calls.some((c) => c.cmd === 'get_settings'));
  return page;
}

const sample = (page, text) => page.locator('.try .ts', { hasText: text });
const shown = (page, tag) => page.locator(tag).evaluate((el) => el.style.display !== 'none' && el.getBoundingClientRect().width > 0);

test('the texts name the top bar and the shortcut; only the sample lines can be selected', async () => {
  const page = await openWelcome();
  assert.equal(await page.locator('h1').textContent(), 'Orlimo is ready.');
  assert.match(await page.locator('main > p').textContent(), /Orlimo lives in the top bar\.$/);
  assert.equal(await page.locator('.try p b').textContent(), 'Alt+Shift+E');
  assert.deepEqual(await page.locator('.try code').allTextContents(),
    ['"created_at": 1730793600', 'time=2024-11-05T08:00:00.123Z level=info', 'expires = 2024-11-05 16:00:00']);
  // A drag across the heading and the paragraph selects nothing, so nothing pops up.
  const h1 = await page.locator('h1').boundingBox();
  await page.mouse.move(h1.x + 2, h1.y + 5);
  await page.mouse.down();
  await page.mouse.move(h1.x + 200, h1.y + 60);
  await page.mouse.up();
  assert.equal(await page.evaluate(() => document.getSelection().toString()), '');
  assert.equal(await shown(page, 'orlimo-pill'), false);
  await screenshot(page, 'welcome-page');
});

test('a double-clicked number shows the pill, and its card reads the instant in the default zone', async () => {
  const page = await openWelcome({ zone: 'Asia/Tokyo' });
  await sample(page, '1730793600').dblclick();
  await page.locator('orlimo-pill button').waitFor({ state: 'visible' });
  await page.locator('orlimo-pill button').click();
  const card = page.locator('orlimo-card .card');
  await card.waitFor({ state: 'visible' });
  // 08:00 UTC is 17:00 in Tokyo.
  assert.match(await card.textContent(), /17:00:00/);

  // A time without a zone in the text is read in the default zone: 16:00 in Tokyo is 07:00 UTC.
  await page.keyboard.press('Escape');
  await sample(page, '2024-11-05 16:00:00').selectText();
  await sample(page, '2024-11-05 16:00:00').dispatchEvent('mouseup', { button: 0 });
  await page.locator('orlimo-pill button').click();
  assert.match(await card.textContent(), /1730790000/);
});

test('the card\'s changes are saved whole and shown at once; its settings button opens the popup\'s settings', async () => {
  const page = await openWelcome({ trigger: 'instant', zone: 'Europe/Berlin' });
  await sample(page, '1730793600').dblclick();
  const card = page.locator('orlimo-card');
  await card.locator('.more').click();
  const saved = await page.evaluate(() => calls.filter((c) => c.cmd === 'set_settings').map((c) => c.args.value));
  assert.equal(saved.length, 1);
  assert.equal(saved[0].moreFormats, true);
  assert.equal(saved[0].zone, 'Europe/Berlin');
  assert.equal(await card.locator('.more').getAttribute('aria-expanded'), 'true');
  await card.locator('[data-act="settings"]').click();
  assert.deepEqual(await page.evaluate(() => calls.at(-1)), { cmd: 'open_popup', args: { view: 'settings' } });
});

test('a record stored by another window meanwhile is kept: the card\'s next change builds on it', async () => {
  const page = await openWelcome({ trigger: 'instant', zone: 'Europe/Berlin' });
  // The popup changed the zone and the theme after this page read the record.
  await page.evaluate(() => emit('settings', { trigger: 'instant', zone: 'Asia/Tokyo', theme: 'dark' }));
  await sample(page, '1730793600').dblclick();
  const card = page.locator('orlimo-card');
  // 08:00 UTC is 17:00 in Tokyo: the card shows the newer record at once.
  assert.match(await card.locator('.card').textContent(), /17:00:00/);
  await card.locator('.more').click();
  const saved = await page.evaluate(() => calls.filter((c) => c.cmd === 'set_settings').map((c) => c.args.value));
  assert.equal(saved.length, 1);
  assert.deepEqual([saved[0].zone, saved[0].theme, saved[0].moreFormats], ['Asia/Tokyo', 'dark', true]);
});

test('a failing get_settings leaves the texts without a floater and is reported', async () => {
  const page = await openWelcome({}, { get_settings: true });
  await page.waitForFunction(() => calls.some((c) => c.cmd === 'js_log'));
  assert.match(await page.evaluate(() => calls.find((c) => c.cmd === 'js_log').args.msg), /get_settings failed/);
  assert.equal(await page.locator('h1').textContent(), 'Orlimo is ready.');
  await sample(page, '1730793600').dblclick();
  assert.equal(await page.locator('orlimo-pill').count(), 0);
});

// The expanded card is taller than the room under the sample and above it: it is moved up to end inside
// the window, where before it ran past the window's bottom with nothing to scroll to it.
test('the card stays inside the window when its formats are expanded', async () => {
  const page = await openWelcome({ trigger: 'instant', zone: 'Europe/Berlin' });
  await sample(page, '1730793600').dblclick();
  const card = page.locator('orlimo-card');
  await card.locator('.more').click();
  await page.waitForFunction(() => document.querySelector('orlimo-card').getBoundingClientRect().height > 450);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const box = await card.evaluate((el) => el.getBoundingClientRect().toJSON());
  assert.ok(box.top >= 8 && box.bottom <= 700 - 8, `the card lies within the window: ${JSON.stringify(box)}`);
  assert.equal(await card.locator('.row').count(), 8);
  await screenshot(page, 'welcome-card-expanded');
});

test('the theme setting holds for the page: dark from the start, and a settings event changes it', async () => {
  const page = await openWelcome({ theme: 'dark', trigger: 'instant' });
  const look = () => page.evaluate(() => ({
    theme: document.documentElement.dataset.theme ?? null,
    bg: getComputedStyle(document.body).backgroundColor,
  }));
  const dark = await look();
  assert.equal(dark.theme, 'dark');
  await sample(page, '1730793600').dblclick();
  await page.locator('orlimo-card .card').waitFor({ state: 'visible' });
  assert.equal(await page.locator('orlimo-card').getAttribute('data-theme'), 'dark');
  await screenshot(page, 'welcome-dark-card');

  await page.evaluate(() => emit('settings', { theme: 'light' }));
  const light = await look();
  assert.equal(light.theme, 'light');
  assert.notEqual(light.bg, dark.bg);
  await page.evaluate(() => emit('settings', { theme: 'auto' }));
  assert.equal((await look()).theme, null);
});
