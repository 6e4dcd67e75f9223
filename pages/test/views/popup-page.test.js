// The popup page's own rules in a real browser, against a small stand-in for the shell's page API: the
// start-up order, the theme, the view and account events, sign-in errors, the "This computer" section and
// the failures of its commands. The end-to-end suite runs the same page in the real popup window.
/* global calls, emit, ANSWERS */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './lib/harness.js';

const { open, screenshot } = useHarness();

// answers: command → value; fail: command → error text; hold: commands that never answer.
const shell = ({ answers = {}, fail = {}, hold = [] }) => `<div id="app"></div><script>
window.calls = [];
window.handlers = {};
const ANSWERS = ${JSON.stringify({ get_settings: {}, version: '0.1.2', account_status: { signedIn: false }, popup_view: 'main', autostart_status: false, ...answers })};
const FAIL = ${JSON.stringify(fail)};
const HOLD = ${JSON.stringify(hold)};
window.__ORLIMO__ = {
  invoke(cmd, args) {
    calls.push({ cmd, args });
    if (HOLD.includes(cmd)) return new Promise(() => {});
    if (cmd in FAIL) return Promise.reject(FAIL[cmd]);
    return Promise.resolve(cmd in ANSWERS ? ANSWERS[cmd] : null);
  },
  listen(event, fn) { (handlers[event] ||= []).push(fn); },
};
window.emit = (event, payload) => handlers[event].forEach((fn) => fn({ payload }));
</script>`;

async function openPopup(opts = {}) {
  const page = await open({ html: shell(opts), modules: { page: 'src/desktop/popup.js' }, viewport: { width: 380, height: 600 }, timezoneId: 'Europe/Berlin' });
  // The subscriptions come last in the start-up; a failing awaited step never gets there.
  if (!['get_settings', 'version', 'popup_view'].some((c) => c in (opts.fail || {}))) {
    await page.waitForFunction(() => window.handlers.settings);
  }
  return page;
}

const commands = (page) => page.evaluate(() => calls.map((c) => c.cmd));
const sent = (page, cmd) => page.evaluate((cmd) => calls.filter((c) => c.cmd === cmd).map((c) => c.args), cmd);
const theme = (page) => page.evaluate(() => document.documentElement.getAttribute('data-theme'));

test('start-up asks in order, mounts the view the native side names, and follows the theme at once', async () => {
  const page = await openPopup({ answers: { popup_view: 'settings' }, hold: ['set_settings'] });
  assert.deepEqual((await commands(page)).slice(0, 6),
    ['get_settings', 'version', 'account_status', 'account_sync', 'popup_view', 'autostart_status']);
  assert.equal(await page.locator('.et-pop-hd b').textContent(), 'Settings');
  assert.equal(await theme(page), null, 'theme "auto" leaves the root alone');

  // The change is shown before the native side answers (set_settings never does here).
  await page.locator('[data-key="theme"] [data-val="dark"]').click();
  assert.equal(await theme(page), 'dark');
  const saved = await sent(page, 'set_settings');
  assert.equal(saved.length, 1);
  assert.equal(saved[0].value.theme, 'dark');
  assert.equal(saved[0].value.zone, 'auto', 'the whole cleaned record');

  // A change made in another window arrives as the stored record.
  await page.evaluate(() => emit('settings', { theme: 'light', zone: 'Asia/Tokyo' }));
  assert.equal(await theme(page), 'light');
  await page.evaluate(() => emit('settings', { theme: 'bogus' }));
  assert.equal(await theme(page), null, 'a cleaned record');
});

test('popup-view remounts a fresh converter in the named view; an account event redraws the account box', async () => {
  const page = await openPopup();
  const input = page.locator('.et-input input');
  await input.fill('1730793600');
  await page.evaluate(() => emit('popup-view', 'settings'));
  assert.equal(await page.locator('.et-pop-hd b').textContent(), 'Settings');
  assert.match(await page.locator('.et-account').textContent(), /Continue with Google/);

  await page.evaluate(() => emit('account', { signedIn: true, name: 'Ada <b>', email: 'ada@example.com' }));
  assert.match(await page.locator('.et-account').textContent(), /Ada <b>.*ada@example\.com/s);

  await page.evaluate(() => emit('popup-view', 'anything'));
  assert.equal(await page.locator('.et-input input').inputValue(), '', 'the typed text is dropped');
  assert.equal(await page.locator('.et-now').count(), 1, 'the main view');
});

test('a failed sign-in says so in the account box, never in a dialog, unless cancelled; manage opens the account page', async () => {
  for (const [error, said] of [
    ['Sign-in was cancelled.', null],
    ['CANCELLED by the user', null],
    ['Sign-in timed out — please try again.', 'Sign-in timed out — please try again.'],
  ]) {
    const page = await openPopup({ answers: { popup_view: 'settings' }, fail: { sign_in: error } });
    const dialogs = [];
    page.on('dialog', (d) => {
      dialogs.push(d.message());
      d.dismiss();
    });
    await page.locator('[data-act="signin"]').click();
    await page.waitForFunction(() => calls.some((c) => c.cmd === 'sign_in'));
    // A round trip through the page after the rejection has been handled.
    await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
    assert.deepEqual(dialogs, [], error);
    const shown = await page.locator('.et-account [role="alert"]').allTextContents();
    assert.deepEqual(shown, said ? [said] : [], error);
  }

  const page = await openPopup({ answers: { popup_view: 'settings', account_status: { signedIn: true, name: 'Ada', email: 'a@b.c' } } });
  await page.locator('.et-account [data-act="manage"]').click();
  await page.locator('.et-account [data-act="signout"]').click();
  assert.deepEqual(await sent(page, 'open_url'), [{ url: 'https://fenwyck.com/account/orlimo' }]);
  assert.equal((await sent(page, 'sign_out')).length, 1);
});

test('"This computer": its rows, the login item row only when its state can be read, and its buttons', async () => {
  const page = await openPopup({ answers: { popup_view: 'settings', autostart_status: false, get_settings: { inBrowsers: false } } });
  const section = page.locator('.et-extra .et-set-group');
  await section.locator('[data-act="quit"]').waitFor();
  assert.equal(await section.locator('h3').textContent(), 'This computer');
  const labels = await section.locator('.et-set-label').allTextContents();
  assert.deepEqual(labels, [
    'Pop up in browsersChromium, Chrome, Edge, Brave, Vivaldi and Opera. Alt+Shift+E works there either way.',
    'Open at login',
    'Orlimo 0.1.2by Fenwyck · fenwyck.com',
  ]);
  const pressed = () => section.locator('[aria-pressed="true"]').evaluateAll((b) => b.map((x) => `${x.parentElement.dataset.key}=${x.dataset.val}`));
  assert.deepEqual(await pressed(), ['inBrowsers=false', 'autostart=false']);
  await section.scrollIntoViewIfNeeded();
  await screenshot(page, 'popup-this-computer');

  await page.evaluate(() => { calls.length = 0; });
  await section.locator('[data-key="autostart"] [data-val="true"]').click();
  await page.waitForFunction(() => calls.filter((c) => c.cmd === 'autostart_status').length === 1);
  assert.deepEqual(await commands(page), ['set_autostart', 'autostart_status'], 'set, then asked again');
  assert.deepEqual(await sent(page, 'set_autostart'), [{ on: true }]);

  await section.locator('[data-key="inBrowsers"] [data-val="true"]').click();
  await page.waitForFunction(() => calls.filter((c) => c.cmd === 'autostart_status').length === 2);
  assert.equal((await sent(page, 'set_settings')).at(-1).value.inBrowsers, true);
  assert.deepEqual(await pressed(), ['inBrowsers=true', 'autostart=false']);

  await section.locator('[data-act="quit"]').click();
  assert.equal((await commands(page)).at(-1), 'quit');

  assert.equal(await page.locator('.et-desktop').count(), 0, 'no desktop section when the native side says nothing');

  const noLoginItem = await openPopup({ answers: { popup_view: 'settings' }, fail: { autostart_status: 'no' } });
  await noLoginItem.locator('.et-extra [data-act="quit"]').waitFor();
  assert.deepEqual(await noLoginItem.locator('.et-extra [data-key]').evaluateAll((e) => e.map((x) => x.dataset.key)), ['inBrowsers']);
});

test('a refused set_autostart leaves the section as drawn and is reported', async () => {
  const page = await openPopup({ answers: { popup_view: 'settings' }, fail: { set_autostart: 'cannot write the login item' } });
  await page.locator('.et-extra [data-key="autostart"] [data-val="true"]').click();
  await page.waitForFunction(() => calls.some((c) => c.cmd === 'js_log'));
  assert.match((await sent(page, 'js_log'))[0].msg, /cannot write the login item/);
  assert.equal(await page.locator('.et-extra [data-key="autostart"] [aria-pressed="true"]').getAttribute('data-val'), 'false');
  assert.equal((await sent(page, 'autostart_status')).length, 1, 'not drawn again');
});

test('Escape hides the popup, except in the zone picker\'s search field, which closes only the picker', async () => {
  const page = await openPopup({ answers: { popup_view: 'settings' } });
  await page.locator('[data-open="zone"]').click();
  await page.locator('.et-form input').press('Escape');
  assert.equal((await sent(page, 'hide_popup')).length, 0);
  assert.equal(await page.locator('.et-form input').count(), 0, 'the picker closed');
  await page.keyboard.press('Escape');
  assert.equal((await sent(page, 'hide_popup')).length, 1);
});

test('a failing awaited start-up command leaves the window empty and is reported; a missing account counts as signed out', async () => {
  for (const cmd of ['get_settings', 'version', 'popup_view']) {
    const page = await openPopup({ fail: { [cmd]: `${cmd} failed` } });
    await page.waitForFunction(() => calls.some((c) => c.cmd === 'js_log'));
    assert.match((await sent(page, 'js_log'))[0].msg, new RegExp(`^unhandled: ${cmd} failed`));
    assert.equal(await page.locator('#app').innerHTML(), '', cmd);
  }
  const page = await openPopup({ fail: { account_status: 'unknown command', account_sync: 'unknown command' } });
  assert.match(await page.locator('.et-pop-ft').textContent(), /Sign in to sync/);
});

test('"On this desktop": the rows of the native report in plain words, and the command to bind, copied with one click', async () => {
  const report = {
    rows: [
      { label: 'Session', value: 'Wayland (sway)' },
      { label: 'In Wayland apps', value: 'No pop-up: select, then press the shortcut.' },
    ],
    bindCommand: 'orlimo --show-card',
  };
  const page = await openPopup({ answers: { popup_view: 'settings', desktop_report: report } });
  const section = page.locator('.et-extra .et-desktop');
  await section.locator('[data-act="copy-bind"]').waitFor();
  assert.equal(await section.locator('h3').textContent(), 'On this desktop');
  assert.deepEqual(await section.locator('.et-set-label').allTextContents(), [
    'SessionWayland (sway)',
    'In Wayland appsNo pop-up: select, then press the shortcut.',
    'Command to bindorlimo --show-card',
  ]);
  await section.scrollIntoViewIfNeeded();
  await screenshot(page, 'popup-on-this-desktop');
  await section.locator('[data-act="copy-bind"]').click();
  await page.waitForFunction(() => calls.some((c) => c.cmd === 'write_clipboard'));
  assert.deepEqual(await sent(page, 'write_clipboard'), [{ text: 'orlimo --show-card' }]);
  assert.equal((await sent(page, 'desktop_report')).length, 1, 'asked once, not at every drawing');
});

test('"On this desktop": a GNOME Shell companion that is off is turned on only by its button, and the section then says what is true', async () => {
  const off = 'Wayland apps: the companion is off.';
  const report = (value, action) => ({ rows: [{ label: 'Session', value: 'Wayland (GNOME)' }, { label: 'GNOME Shell companion', value, ...(action ? { action } : {}) }], bindCommand: '' });
  for (const [enabled, after, expect] of [
    [true, report('Wayland apps: the companion shows your selections.'), 'GNOME Shell companionWayland apps: the companion shows your selections.'],
    [false, report(off, 'enable-companion'), `GNOME Shell companion${off} GNOME Shell did not turn it on: try the Extensions app.`],
  ]) {
    const page = await openPopup({ answers: { popup_view: 'settings', desktop_report: report(off, 'enable-companion'), enable_companion: enabled } });
    const section = page.locator('.et-extra .et-desktop');
    const button = section.locator('[data-act="enable-companion"]');
    await button.waitFor();
    assert.equal(await button.textContent(), 'Turn on');
    assert.equal((await sent(page, 'enable_companion')).length, 0, 'nothing is turned on before the click');
    await page.evaluate((r) => (ANSWERS.desktop_report = r), after);
    await button.click();
    await page.waitForFunction(() => calls.filter((c) => c.cmd === 'desktop_report').length === 2);
    await page.waitForFunction((text) => [...document.querySelectorAll('.et-desktop .et-set-label')].some((l) => l.textContent === text), expect);
    assert.equal(await button.count(), enabled ? 0 : 1);
    assert.deepEqual(await sent(page, 'enable_companion'), [{}]);
  }
});

// The settings view as a Linux user reads it, signed out and signed in: no browser extension, no Arc, no
// right-click menu and no browser sign-in, none of which this program has here.
test('the settings texts name only what this program has on Linux', async () => {
  for (const account of [{ signedIn: false }, { signedIn: true, name: 'Ada', email: 'a@b.c' }]) {
    const page = await openPopup({ answers: { popup_view: 'settings', account_status: account } });
    await page.locator('.et-extra [data-act="quit"]').waitFor();
    const text = await page.locator('.et-pop-main').innerText();
    for (const absent of [/extension/i, /\bArc\b/, /right-click/i, /browser/i]) {
      const line = text.split('\n').find((l) => absent.test(l) && !/^Pop up in browsers$/.test(l));
      assert.equal(line, undefined, `${account.signedIn ? 'signed in' : 'signed out'}: ${absent}`);
    }
    assert.match(text, /Shortcut Alt\+Shift\+E always works/);
  }
});
