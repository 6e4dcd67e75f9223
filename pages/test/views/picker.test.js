// The zone picker in a real browser: what its rows say, the keys, the click and the focus.
// Page state the tests keep on window between page.evaluate calls.
/* global cancels, handle, pageKeys, picks */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './lib/harness.js';
import { openPicker, mountIn, rows, NOV5 } from './lib/picker-page.js';

const h = useHarness();
const POPULAR = ['UTC', 'Asia/Shanghai', 'Asia/Tokyo', 'Asia/Singapore', 'Asia/Kolkata', 'Europe/London',
  'Europe/Berlin', 'America/New_York', 'America/Chicago', 'America/Los_Angeles', 'Australia/Sydney'];

async function search(page, text) {
  await page.fill('.et-picker-search input', text);
}

test('rows show the given instant in each zone, with the offset label', async () => {
  const CASES = [
    // search, hour12, the zone's row
    ['shanghai', false, ['Shanghai', 'Asia/Shanghai', 'Nov 5, 16:00', 'UTC+8']],
    ['shanghai', true, ['Shanghai', 'Asia/Shanghai', 'Nov 5, 4:00 PM', 'UTC+8']],
    ['kolkata', false, ['Kolkata', 'Asia/Kolkata', 'Nov 5, 13:30', 'UTC+5:30']],
    ['new york', true, ['New York', 'America/New_York', 'Nov 5, 3:00 AM', 'UTC\u22125']],
    ['st johns', false, ['St Johns', 'America/St_Johns', 'Nov 5, 04:30', 'UTC\u22123:30']],
    ['utc', true, ['UTC', 'UTC', 'Nov 5, 8:00 AM', 'UTC']],
  ];
  for (const [q, hour12, want] of CASES) {
    const page = await openPicker(h, { ns: NOV5, hour12 });
    await search(page, q);
    const [first] = await rows(page);
    assert.deepEqual(first.text, want, `${q} ${hour12}`);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

test('"auto" comes first only for a blank search, and stands for the local zone', async () => {
  const page = await openPicker(h, { ns: NOV5, auto: true, current: 'auto' });
  let list = await rows(page);
  // The browser runs in Europe/Berlin: 09:00 there; Berlin itself leaves the popular list.
  assert.deepEqual(list[0], {
    zone: 'auto', text: ['Auto · Berlin', "Follows this computer's time zone", '09:00', 'UTC+1'], active: true, current: 'true',
  });
  assert.deepEqual(list.slice(1).map((r) => r.zone), POPULAR.filter((z) => z !== 'Europe/Berlin'));
  assert.ok(list.slice(1).every((r) => r.current === 'false'));

  await search(page, '   ');
  assert.equal((await rows(page))[0].zone, 'auto');
  await search(page, 'tokyo');
  list = await rows(page);
  assert.equal(list[0].zone, 'Asia/Tokyo');
  assert.ok(!list.some((r) => r.zone === 'auto'));

  // 12-hour "auto" row; without `auto` the blank search is the popular list alone, current marked.
  await mountIn(page, { ns: NOV5, auto: true, hour12: true });
  assert.deepEqual((await rows(page))[0].text.slice(2), ['9:00 AM', 'UTC+1']);
  await mountIn(page, { ns: NOV5, current: 'Asia/Tokyo' });
  list = await rows(page);
  assert.deepEqual(list.map((r) => r.zone), POPULAR);
  assert.deepEqual(list.filter((r) => r.current === 'true').map((r) => r.zone), ['Asia/Tokyo']);
  // The current row's city is in the accent text colour (light theme: orange 700).
  const colour = (zone) => page.$eval(`[data-zone="${zone}"] .et-pz-city`, (e) => getComputedStyle(e).color);
  assert.equal(await colour('Asia/Tokyo'), 'rgb(151, 76, 1)');
  assert.notEqual(await colour('UTC'), 'rgb(151, 76, 1)');
});

test('arrows move the highlight and wrap; Enter picks the highlighted row', async () => {
  const page = await openPicker(h, { ns: NOV5 });
  const active = async () => (await rows(page)).flatMap((r, i) => (r.active ? [i] : []));
  assert.deepEqual(await active(), [0]);
  await page.keyboard.press('ArrowUp');
  assert.deepEqual(await active(), [POPULAR.length - 1]);
  // The list is shorter than its rows: the last row was scrolled into view.
  const visible = await page.$eval('.et-picker-list', (ul) => {
    const last = ul.lastElementChild.getBoundingClientRect();
    const box = ul.getBoundingClientRect();
    return ul.scrollHeight > ul.clientHeight && last.bottom <= box.bottom + 0.5 && last.top >= box.top;
  });
  assert.ok(visible);
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await active(), [0]);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.deepEqual(await page.evaluate(() => picks), ['Asia/Tokyo']);
  // Typing starts the highlight again at the top.
  await page.keyboard.type('a');
  assert.deepEqual(await active(), [0]);
  assert.equal(await page.inputValue('.et-picker-search input'), 'a', 'the picker never closes itself');
});

test('no match: the message quotes the search, and Enter and arrows do nothing', async () => {
  const page = await openPicker(h, { ns: NOV5 });
  await search(page, ' <b>zz ');
  assert.equal(await page.textContent('.et-picker-list'), 'No time zone matches “ <b>zz ”.');
  assert.equal(await page.$$eval('.et-picker-list b', (b) => b.length), 0);
  for (const key of ['ArrowDown', 'ArrowUp', 'Enter']) await page.keyboard.press(key);
  assert.deepEqual(await page.evaluate(() => picks), []);
  // A click on the message is no choice either.
  await page.click('.et-picker-empty');
  assert.deepEqual(await page.evaluate(() => picks), []);
  assert.deepEqual(page.errors, []);
});

test('Escape calls onCancel and stops there: the page does not see it', async () => {
  const page = await openPicker(h, { ns: NOV5 });
  await page.evaluate(() => {
    window.pageKeys = [];
    for (const target of [document, window]) target.addEventListener('keydown', (e) => pageKeys.push(e.key));
  });
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => cancels), 1);
  assert.deepEqual(await page.evaluate(() => pageKeys), []);
  // Other keys still reach the page; without onCancel, Escape is still kept from it.
  await page.keyboard.press('x');
  assert.deepEqual(await page.evaluate(() => pageKeys), ['x', 'x']);
  await mountIn(page, { ns: NOV5, noCancel: true });
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => pageKeys), ['x', 'x']);
  assert.deepEqual(page.errors, []);
});

test('keys that confirm an input method composition are not picks', async () => {
  const page = await openPicker(h, { ns: NOV5 });
  const composingEnter = () => page.$eval('.et-picker-search input', (input) => {
    const e = new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true, cancelable: true });
    input.dispatchEvent(e);
    return e.defaultPrevented;
  });
  assert.equal(await composingEnter(), false);
  assert.deepEqual(await page.evaluate(() => picks), []);
});

test('a click on any part of a row picks its zone', async () => {
  const page = await openPicker(h, { ns: NOV5, auto: true });
  await page.click('[data-zone="Asia/Kolkata"] .et-pz-off');
  await page.click('[data-zone="auto"] .et-pz-id');
  await search(page, 'pst');
  await page.click('[data-zone="America/Los_Angeles"]');
  assert.deepEqual(await page.evaluate(() => picks), ['Asia/Kolkata', 'auto', 'America/Los_Angeles']);
});

test('the search field takes the focus on mount without scrolling the page, and on focus()', async () => {
  const page = await openPicker(h, { ns: NOV5 }, {
    html: '<div style="height:2000px"></div><div id="root"></div>',
  });
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  await page.evaluate(() => document.activeElement.blur());
  await page.evaluate(() => handle.focus());
  assert.ok(await page.evaluate(() => document.activeElement.matches('.et-picker-search input')));
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  // Without `ns` the rows show the time now.
  const before = Date.now();
  await mountIn(page, {});
  const after = Date.now();
  const [utc] = await rows(page);
  const hhmm = (ms) => new Date(ms).toISOString().slice(11, 16);
  assert.ok(utc.text[2].endsWith(hhmm(before)) || utc.text[2].endsWith(hhmm(after)), utc.text[2]);
});
