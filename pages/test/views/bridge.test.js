// The page bridge in a real browser, against a small stand-in for the shell's page API: it records every
// command and answers from a table (the real API is exercised by the end-to-end suite).
// Page state the tests keep on window between page.evaluate calls.
/* global calls, fail, handlers */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './lib/harness.js';

const { open } = useHarness();

// Installed before the bridge loads, as the native side does. A command named in `fail` rejects with
// its error text; `js_log` can be made to fail at once (throw) or later (reject).
const SHELL = `<script>
window.calls = [];
window.fail = {};
window.handlers = {};
window.__ORLIMO__ = {
  invoke(cmd, args) {
    calls.push({ cmd, args });
    const f = fail[cmd];
    if (f === 'throw') throw new Error(cmd + ' broke at once');
    if (f) return Promise.reject(f);
    return Promise.resolve(cmd === 'echo' ? args : null);
  },
  listen(event, fn) { (handlers[event] ||= []).push(fn); },
};
</script>`;

const openBridge = (extra = {}) => open({ html: SHELL, modules: { bridge: 'src/desktop/bridge.js' }, ...extra });

const logs = (page) => page.evaluate(() => calls.filter((c) => c.cmd === 'js_log').map((c) => c.args.msg));

test('isBrowser knows the browsers by id or name, and nothing else', async () => {
  const page = await openBridge();
  const CASES = [
    [{ id: 'com.google.Chrome.canary', name: '' }, true], // anchored at the start only
    [{ id: '', name: 'Chrome' }, true], // a bare program name, any case
    [{ id: '', name: 'msedge.exe' }, true],
    [{ id: 'org.chromium.Chromium' }, true], // a missing name is empty text
    [{ name: 'google-chrome-stable' }, true],
    [{ id: '', name: 'chrome-remote' }, false], // a bare name must match whole
    // Linux: WM_CLASS class as the name, the desktop file id or the WM_CLASS instance as the id.
    [{ id: 'chromium', name: 'Chromium' }, true],
    [{ id: 'chromium-browser', name: 'Chromium-browser' }, true],
    [{ id: 'google-chrome', name: 'Google-chrome' }, true],
    [{ id: 'google-chrome-beta', name: 'Google-chrome-beta' }, true],
    [{ id: 'brave-browser', name: 'Brave-browser' }, true],
    [{ id: 'microsoft-edge-dev', name: 'Microsoft-edge-dev' }, true],
    [{ id: 'vivaldi-stable', name: 'Vivaldi-stable' }, true],
    [{ id: 'opera', name: 'Opera' }, true],
    [{ id: 'com.microsoft.Edge', name: 'Microsoft-edge' }, true],
    [{ id: 'com.opera.Opera', name: 'Opera' }, true],
    [{ id: 'operator', name: 'Operator' }, false],
    [{ id: 'xterm', name: 'XTerm' }, false],
    [{ id: 'firefox-esr', name: 'firefox-esr' }, false],
    [{ id: 'org.mozilla.firefox', name: 'Firefox' }, false],
    [{ id: '', name: '' }, false],
    [null, false],
    [undefined, false],
  ];
  const got = await page.evaluate((cases) => cases.map(([app]) => t.bridge.isBrowser(app)), CASES);
  assert.deepEqual(got, CASES.map(([, want]) => want));
  assert.equal(await page.evaluate(() => t.bridge.BROWSERS.length), 11);
});

test('platform is linux on a Linux navigator', async () => {
  const page = await openBridge();
  assert.equal(await page.evaluate(() => navigator.platform), 'Linux x86_64');
  assert.equal(await page.evaluate(() => t.bridge.platform), 'linux');
});

test('invoke passes the command through, and rejects with the error text or on arguments JSON cannot carry', async () => {
  const page = await openBridge();
  const got = await page.evaluate(async () => {
    const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ err: String(e && e.message !== undefined ? e.message : e) }));
    fail.write_clipboard = 'no display';
    return {
      echo: await settle(t.bridge.invoke('echo', { a: 1, b: [true, 'x', null] })),
      failed: await settle(t.bridge.invoke('write_clipboard', { text: 'x' })),
      fn: await settle(t.bridge.invoke('echo', { f: () => 1 })),
      nested: await settle(t.bridge.invoke('echo', { a: [{ b: 1n }] })),
      sent: calls.map((c) => c.cmd),
    };
  });
  assert.deepEqual(got.echo, { ok: { a: 1, b: [true, 'x', null] } });
  assert.deepEqual(got.failed, { err: 'no display' });
  assert.match(got.fn.err, /JSON/);
  assert.match(got.nested.err, /JSON/);
  // Refused arguments never reach the shell: a message holding a function would never settle there.
  assert.deepEqual(got.sent, ['echo', 'write_clipboard']);
});

test('listen hands the shell its handler, which receives the payload', async () => {
  const page = await openBridge();
  const got = await page.evaluate(() => {
    const seen = [];
    t.bridge.listen('settings', (e) => seen.push(e.payload));
    handlers.settings.forEach((fn) => fn({ payload: { hour12: true } }));
    return seen;
  });
  assert.deepEqual(got, [{ hour12: true }]);
});

test('the copy hook answers whether write_clipboard succeeded', async () => {
  const page = await openBridge();
  const got = await page.evaluate(async () => {
    const ok = await t.bridge.copyHook('1730793600');
    fail.write_clipboard = 'clipboard gone';
    const bad = await t.bridge.copyHook('x');
    return { ok, bad, args: calls[0].args };
  });
  assert.deepEqual(got, { ok: true, bad: false, args: { text: '1730793600' } });
});

test('an uncaught error is reported with its message, the script address and the line', async () => {
  const page = await openBridge();
  // A script of eleven blank lines that throws on line 12, served at its own address.
  await page.route('**/popup.js', (route) =>
    route.fulfill({ contentType: 'text/javascript', body: '\n'.repeat(11) + 'throw new Error("boom");\n' }));
  const url = new URL('popup.js', page.url()).href;
  await page.evaluate((src) => new Promise((resolve) => {
    const s = document.createElement('script');
    s.src = src;
    s.onload = s.onerror = resolve;
    document.body.append(s);
  }), url);
  const msgs = await logs(page);
  assert.equal(msgs.length, 1);
  assert.match(msgs[0], /boom/);
  assert.ok(msgs[0].endsWith(` @ ${url}:12`), msgs[0]);
});

test('an unhandled rejection is reported with the stack, or the reason itself', async () => {
  const page = await openBridge();
  await page.evaluate(() => {
    fail.hide_card = 'window gone';
    t.bridge.invoke('hide_card'); // a command nobody awaits
    Promise.reject(new Error('late failure'));
  });
  await page.waitForFunction(() => calls.filter((c) => c.cmd === 'js_log').length === 2);
  const msgs = await logs(page);
  assert.ok(msgs.includes('unhandled: window gone'), msgs.join('\n'));
  const err = msgs.find((m) => m.includes('late failure'));
  assert.match(err, /^unhandled: Error: late failure\n\s+at /);
});

test('report turns any value into text', async () => {
  const page = await openBridge();
  await page.evaluate(() => {
    t.bridge.report({ toString: () => 'custom' });
    t.bridge.report(42);
    t.bridge.report(Object.create(null));
  });
  assert.deepEqual(await logs(page), ['custom', '42', '[object Object]']);
});

test('a failing js_log, at once or later, is never reported again', async () => {
  for (const mode of ['throw', 'log refused']) {
    const page = await openBridge();
    await page.evaluate((m) => {
      fail.js_log = m;
      Promise.reject(new Error('first'));
      setTimeout(() => { throw new Error('second'); });
    }, mode);
    await page.waitForFunction(() => calls.filter((c) => c.cmd === 'js_log').length >= 2);
    // A reporter fed by its own failures would report again from the tasks those failures queue. A
    // third rejection, raised now, is announced after them: once its announcement has arrived, a loop
    // would have shown. The bridge reports that one too, once.
    await page.evaluate(() => new Promise((resolve) => {
      const marker = new Error('third');
      window.addEventListener('unhandledrejection', (e) => {
        if (e.reason === marker) resolve();
      });
      Promise.reject(marker);
    }));
    const msgs = await logs(page);
    assert.equal(msgs.length, 3, `${mode}: ${msgs.join(' | ')}`);
    for (const word of ['first', 'second', 'third']) assert.ok(msgs.some((m) => m.includes(word)), `${mode}: ${word}`);
    await page.context().close();
  }
});
