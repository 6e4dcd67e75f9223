// The converter in a real browser: the "Now" box and its timer, the input with its hints and the card,
// copying the current time, the footers and the account box, and the settings view.
/* global calls, changes, conv, copied, finish */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './lib/harness.js';
import { openConverter, setHidden } from './lib/popup-page.js';

const h = useHarness();

const AT = '2024-11-05T08:00:00Z'; // 1730793600
const SHANGHAI = { zone: 'Asia/Shanghai', extraZones: ['UTC'] };

const nowBox = (page) => page.$$eval('.et-now button', (bs) => bs.map((b) => b.textContent));
const cardText = (page, sel) => page.locator(`orlimo-card ${sel}`).allTextContents();
const ticks = (page) => page.evaluate(() => window.ticks);
const footer = (page) => page.locator('.et-pop-ft').innerText();
// A record changed elsewhere (another window, a sync) that the owner hands to the view.
const handBack = (page, partial) => page.evaluate((p) => {
  window.settings = t.sm.cleanSettings(p);
  conv.setSettings(window.settings);
}, partial);

test('"Now" advances every 250 ms, and the card on the current moment with it, without a header', async () => {
  const page = await openConverter(h, { settings: SHANGHAI, at: AT });
  assert.deepEqual(await nowBox(page), ['1730793600seconds', '1730793600000ms']);
  assert.equal(await page.locator('orlimo-card .hd').count(), 0);
  assert.deepEqual(await cardText(page, '.h-time'), ['16:00:00']);
  assert.deepEqual(await cardText(page, '.h-rel'), ['now']);

  await page.clock.runFor(2250);
  assert.deepEqual(await nowBox(page), ['1730793602seconds', '1730793602250ms']);
  assert.deepEqual(await cardText(page, '.h-time'), ['16:00:02.250']);
  assert.equal(await page.locator('orlimo-card .row[data-id="ms"] .r-v').textContent(), '1730793602250');
  // The input takes the focus on the next turn.
  assert.ok(await page.evaluate(() => document.activeElement.matches('.et-input input')));
  assert.deepEqual(page.errors, []);
});

test('"now" typed follows the clock as the "Now" box does; an open zone picker or a held button holds it still', async () => {
  const page = await openConverter(h, { settings: SHANGHAI, at: AT });
  await page.locator('.et-input input').fill('now');
  const seconds = () => page.locator('orlimo-card .row[data-id="s"] .r-v').textContent();
  assert.equal(await seconds(), '1730793600');
  await page.clock.runFor(3000);
  assert.equal(await seconds(), '1730793603');
  assert.deepEqual(await cardText(page, '.h-time'), ['16:00:03']);

  // A zone chosen for display stays while the time moves on.
  await page.locator('orlimo-card .zr[data-zone="UTC"]').click();
  await page.clock.runFor(1000);
  assert.deepEqual(await cardText(page, '.h-time'), ['08:00:04']);

  await page.locator('orlimo-card .zchip').click();
  await page.locator('orlimo-card input').fill('tok');
  await page.clock.runFor(2000);
  assert.equal(await page.locator('orlimo-card input').inputValue(), 'tok');
  await page.keyboard.press('Escape');

  const row = await page.locator('orlimo-card .row[data-id="s"]').boundingBox();
  await page.mouse.move(row.x + 20, row.y + row.height / 2);
  await page.mouse.down();
  await page.clock.runFor(1000);
  assert.equal(await seconds(), '1730793604');
  await page.mouse.up();
  await page.clock.runFor(250);
  assert.equal(await seconds(), '1730793607');
});

test('a hint fills the input and converts; blanks keep the hints and "Now"; "Clear" empties', async () => {
  const page = await openConverter(h, { settings: SHANGHAI });
  const hints = page.locator('.et-hints');
  const clear = page.locator('[data-act="clear"]');
  assert.deepEqual(await page.locator('.et-hints button').allTextContents(),
    ['1730793600', '1730793600123', '2024-11-05T08:00:00Z', 'Tue, 05 Nov 2024 08:00:00 GMT', '2024年11月5日 16:00']);

  await page.locator('[data-hint="2024年11月5日 16:00"]').click();
  assert.equal(await page.inputValue('.et-input input'), '2024年11月5日 16:00');
  assert.equal(await hints.isVisible(), false);
  assert.equal(await clear.isVisible(), true);
  assert.deepEqual(await cardText(page, '.src-text'), ['2024年11月5日 16:00']);
  assert.deepEqual(await cardText(page, '.h-date'), ['Tuesday, November 5, 2024']);
  assert.deepEqual(await cardText(page, '.h-time'), ['16:00:00']);

  await clear.click();
  assert.equal(await page.inputValue('.et-input input'), '');
  assert.equal(await hints.isVisible(), true);
  assert.equal(await clear.count(), 0);
  assert.equal(await page.locator('orlimo-card .hd').count(), 0);

  // Blanks while typing: "Clear" appears, the hints stay, the card stays on "Now".
  await page.locator('.et-input input').fill('   ');
  assert.equal(await clear.isVisible(), true);
  assert.equal(await hints.isVisible(), true);
  assert.deepEqual(await cardText(page, '.h-rel'), ['now']);
  // Text typed by hand converts at every change, and a rejected text says so.
  await page.locator('.et-input input').fill('<b>hello</b>');
  assert.deepEqual(await cardText(page, '.src-kind'), ['Not a time we recognise']);
  assert.equal(await page.locator('orlimo-card .src-text b').count(), 0);
  await page.locator('.et-input input').fill('');
  assert.equal(await clear.count(), 0);
  assert.deepEqual(page.errors, []);
});

test('copying "Now" copies the number alone and reads "copied" for 1200 ms; a refused copy changes nothing', async () => {
  const page = await openConverter(h, { at: AT });
  await page.evaluate(() => {
    window.copied = [];
    window.__ORLIMO_COPY__ = async (text) => { copied.push(text); return window.copyAnswer ?? true; };
  });
  await page.locator('.et-now .big').click();
  assert.deepEqual(await page.evaluate(() => copied), ['1730793600']);
  assert.deepEqual(await nowBox(page), ['1730793600copied', '1730793600000ms']);

  // While marked, the number stands still; the small one moves on.
  await page.clock.runFor(1100);
  assert.deepEqual(await nowBox(page), ['1730793600copied', '1730793601000ms']);
  await page.clock.runFor(150); // past 1200 ms, and the next tick
  assert.deepEqual(await nowBox(page), ['1730793601seconds', '1730793601250ms']);

  await page.locator('.et-now .small').click();
  assert.deepEqual(await page.evaluate(() => copied), ['1730793600', '1730793601250']);
  assert.equal(await page.locator('.et-now .small[data-copied] span').textContent(), 'copied');

  await page.evaluate(() => { window.copyAnswer = false; });
  await page.locator('.et-now .big').click();
  assert.equal(await page.locator('.et-now .big').getAttribute('data-copied'), null);
  assert.match(await page.locator('.et-now .big').textContent(), /seconds$/);
  assert.deepEqual(page.errors, []);
});

test('the footer in its three cases, each link doing its part', async () => {
  const CASES = [
    // account status (undefined: no account option), footer text, link action, account call made
    [undefined, 'Default: Shanghai · UTC+8\tChange', 'settings', null],
    [{ signedIn: false }, 'Default: Shanghai · UTC+8\tSign in to sync', 'signin', 'signIn'],
    [{ signedIn: true, name: 'mei', email: 'mei@example.com' }, 'm\tSynced\tfenwyck.com/account', 'manage', 'manage'],
    [{ signedIn: true, name: '', email: 'x@example.com' }, '?\tSynced\tfenwyck.com/account', 'manage', 'manage'],
    [{ signedIn: true, name: '<img src=x onerror=alert(1)>', email: '' }, '<\tSynced\tfenwyck.com/account', 'manage', 'manage'],
  ];
  for (const [account, text, act, call] of CASES) {
    const page = await openConverter(h, { settings: SHANGHAI, account });
    assert.equal((await footer(page)).replace(/\n/g, '\t'), text);
    await page.locator(`.et-pop-ft [data-act="${act}"]`).click();
    assert.deepEqual(await page.evaluate(() => calls), call ? [call] : []);
    if (act === 'settings') {
      // "Change" opens the settings view, which has no account box without the account option.
      assert.equal(await page.locator('.et-form .et-set').count(), 1);
      assert.equal(await page.locator('.et-account').count(), 0);
      assert.equal(await footer(page), 'Orlimo 0.1.2\tby Fenwyck'.replace('\t', '\n'));
    }
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

test('the account box signed in and out, and the page\'s extra section under the form', async () => {
  const page = await openConverter(h, {
    view: 'settings', extra: true, account: { signedIn: true, name: 'Ana <Admin>', email: 'ana@example.com' },
  });
  const box = page.locator('.et-account');
  assert.equal(await box.locator('.who').innerText(), 'A\nAna <Admin>\nana@example.com');
  assert.match(await box.locator('p').textContent(), /Manage them any time on fenwyck\.com\.$/);
  assert.deepEqual(await box.locator('button').allTextContents(), ['Manage on fenwyck.com', 'Sign out']);
  // Order in the main area: form, the page's section, the account box.
  assert.deepEqual(await page.$$eval('.et-pop-main > *', (els) => els.map((e) => e.className)),
    ['et-form', 'et-extra', 'et-account']);
  assert.equal(await page.locator('.et-extra .page-extra').textContent(), 'Also in browsers');

  // A sign-out that is still running takes no second press; a failed one renders nothing.
  await page.evaluate(() => {
    window.accountResult = new Promise((resolve, reject) => { window.finish = () => reject(new Error('offline')); });
  });
  await box.locator('[data-act="signout"]').click();
  await box.locator('[data-act="signout"]').click();
  await page.evaluate(() => finish());
  assert.deepEqual(await page.evaluate(() => calls), ['signOut']);
  assert.equal(await box.locator('.who').count(), 1, 'the view changes only with refreshAccount');

  await page.evaluate(() => { window.accountStatus = { signedIn: false }; conv.refreshAccount(); });
  assert.equal(await box.locator('h3').textContent(), 'Use the same settings everywhere');
  await box.locator('.et-btn-ink', { hasText: 'Continue with Google' }).click();
  assert.deepEqual(await page.evaluate(() => calls), ['signOut', 'signIn']);
  assert.deepEqual(page.errors, []);
});

test('setSettings: the form follows in the settings view, the card and footer in the main view', async () => {
  const page = await openConverter(h, { settings: SHANGHAI, view: 'settings' });
  await handBack(page, { zone: 'Asia/Kolkata', hour12: true });
  assert.equal(await page.locator('[data-key="hour12"] [aria-pressed="true"]').textContent(), '12-hour');
  assert.equal(await page.locator('[data-open="zone"]').textContent(), 'Kolkata UTC+5:30');
  assert.equal(await footer(page), 'Orlimo 0.1.2\nby Fenwyck');

  // A change made in the form goes to the owner, whose record comes back through setSettings.
  await page.locator('[data-key="numberUnit"] button', { hasText: 'ms' }).click();
  assert.deepEqual(await page.evaluate(() => changes), [{ numberUnit: 'ms' }]);
  assert.equal(await page.locator('[data-key="numberUnit"] [aria-pressed="true"]').textContent(), 'ms');

  await page.locator('[data-act="back"]').click();
  assert.match(await footer(page), /^Default: Kolkata · UTC\+5:30/);
  await page.evaluate(() => conv.setText('1730793600'));
  assert.equal(await page.inputValue('.et-input input'), '1730793600');
  // Read as milliseconds now, shown in 12-hour time.
  assert.deepEqual(await cardText(page, '.src-kind'), ['Unix milliseconds']);
  assert.deepEqual(await cardText(page, '.h-ampm'), ['AM']);
  await handBack(page, { zone: 'Asia/Tokyo', numberUnit: 'ms', hour12: true });
  assert.match(await footer(page), /^Default: Tokyo · UTC\+9/);

  // The card's own setting changes go to the owner too.
  await page.locator('orlimo-card .more').click();
  assert.deepEqual((await page.evaluate(() => changes)).at(-1), { moreFormats: true });
  assert.equal(await page.locator('orlimo-card .row').count(), 8);
  assert.deepEqual(page.errors, []);
});

test('the typed text survives a trip to the settings; blanks alone then hide the hints', async () => {
  const page = await openConverter(h);
  await page.locator('.et-input input').fill('1730793600');
  await page.locator('.et-ib[data-act="settings"]').click();
  await page.locator('[data-act="back"]').click();
  assert.equal(await page.inputValue('.et-input input'), '1730793600');
  assert.deepEqual(await cardText(page, '.src-text'), ['1730793600']);

  await page.locator('.et-input input').fill('  ');
  await page.locator('.et-ib[data-act="settings"]').click();
  await page.locator('[data-act="back"]').click();
  assert.equal(await page.locator('.et-hints').isVisible(), false);
  assert.equal(await page.locator('orlimo-card .hd').count(), 0);
});

test('the timer sleeps while the document is hidden, wakes with a refresh, and stops for good on destroy', async () => {
  const page = await openConverter(h, { at: AT });
  await page.clock.runFor(1000);
  assert.equal(await ticks(page), 5); // the mount's own, then one every 250 ms

  await setHidden(page, true);
  await page.clock.runFor(60000);
  assert.equal(await ticks(page), 5);
  assert.deepEqual(await nowBox(page), ['1730793601seconds', '1730793601000ms']);

  // Visible again: refreshed at once, then every 250 ms.
  await setHidden(page, false);
  assert.deepEqual(await nowBox(page), ['1730793661seconds', '1730793661000ms']);
  await page.clock.runFor(500);
  assert.equal(await ticks(page), 8);

  await page.evaluate(() => conv.destroy());
  await page.clock.runFor(1000);
  await setHidden(page, true);
  await setHidden(page, false);
  await page.clock.runFor(1000);
  assert.equal(await ticks(page), 8);
  assert.deepEqual(page.errors, []);
});

test('a converter mounted in a hidden document starts no timer until it is shown', async () => {
  const page = await openConverter(h, { at: AT, hiddenAtMount: true });
  await page.clock.runFor(5000);
  assert.equal(await ticks(page), 1);
  await setHidden(page, false);
  assert.deepEqual(await nowBox(page), ['1730793605seconds', '1730793605000ms']);
  await page.clock.runFor(250);
  assert.equal(await ticks(page), 3);
});
