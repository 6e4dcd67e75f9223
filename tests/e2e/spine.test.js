// The native spine under a real X desktop: start-up and first run, the settings store, the command
// bridge, the windows, URL opening, the clipboard, single instance and quit.
import { test, describe, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, writeFile, mkdir, readdir } from 'node:fs/promises';
import path from 'node:path';
import { existsSync } from 'node:fs';
import { startDesktop, probe, probeOf, commandLine, eventLine, waitFile, ROOT } from './lib/desktop.js';
import { calls } from './lib/scenario.js';

let desk;
before(async () => {
  desk = await startDesktop();
});
afterEach(async () => {
  await desk.killApps();
});
after(async () => {
  await desk?.stop();
});

const PAGES = ['card', 'popup', 'welcome'];

/** Starts the app on the probe pages (with an optional scenario) and waits until all three loaded. */
async function start({ home, scenario = '', env } = {}) {
  home ??= await desk.makeHome();
  const webDir = await desk.webDir('spine', { 'scenario.js': scenario });
  const app = desk.launch({ home, webDir, env });
  for (const page of PAGES) await app.waitFor(probe('loaded', page));
  return { app, home };
}

/** The result probes of a calls() scenario, by id, once the page reports done. */
async function results(app, page) {
  await app.waitFor(probe('done', page));
  return Object.fromEntries(app.lines(probe('result', page)).map((l) => [probeOf(l).id, probeOf(l)]));
}

describe('start-up', () => {
  test('first run shows and focuses the welcome window, writes {} and one log line', async () => {
    const { app, home } = await start();
    const loaded = probeOf(await app.waitFor(probe('loaded', 'welcome')));
    if (!loaded.focus) await app.waitFor(probe('focus', 'welcome'));
    assert.equal((await desk.visibleWindows('^Welcome to Orlimo$')).length, 1);
    assert.deepEqual(await desk.visibleWindows('^Orlimo$'), []);
    await waitFile(home.settingsFile, '{}');
    const log = await readFile(path.join(home.logDir, 'orlimo.log'), 'utf8');
    assert.match(log, /^\d+ start 0\.1\.2 trusted=true\n$/);
    const now = Math.floor(Date.now() / 1000);
    assert.ok(Math.abs(Number(log.split(' ')[0]) - now) < 60);
    await app.kill();

    // The second start is not a first run: no window at all, and a second log line.
    const again = await start({ home });
    assert.deepEqual(await desk.visibleWindows('Orlimo'), []);
    assert.equal(again.app.lines(probe('focus')).length, 0);
    assert.equal((await readFile(path.join(home.logDir, 'orlimo.log'), 'utf8')).split('\n').length, 3);
    await again.app.kill();
  });

  for (const [name, text, want] of [
    ['invalid JSON', '{"zone": "Asia/Tok', {}],
    ['a JSON array', '[1, 2]', [1, 2]],
    ['a JSON string', '"x"', 'x'],
  ]) {
    test(`a settings file holding ${name} is not a first run and reads as ${JSON.stringify(want)}`, async () => {
      const home = await desk.makeHome();
      await mkdir(path.dirname(home.settingsFile), { recursive: true });
      await writeFile(home.settingsFile, text);
      const { app } = await start({ home, scenario: calls('card', [['get', 'get_settings', {}]]) });
      assert.deepEqual((await results(app, 'card')).get.value, want);
      assert.deepEqual(await desk.visibleWindows('Orlimo'), []);
      assert.equal(await readFile(home.settingsFile, 'utf8'), text, 'the file stays until the next write');
      await app.kill();
    });
  }
  test('without a display the process stops with the toolkit message', async () => {
    const app = desk.launch({ home: await desk.makeHome(), env: { DISPLAY: undefined } });
    const { code } = await app.waitExit();
    assert.notEqual(code, 0);
    assert.ok(app.output.includes('Failed to initialize gtk backend!'), app.output.join('\n'));
  });

  test('the pages compiled into the binary are served when no web directory is set', { skip: !existsSync(path.join(ROOT, 'web', 'card.js')) && 'pages not built' }, async () => {
    // The built card page asks for the settings as it starts.
    const app = desk.launch({ home: await desk.makeHome() });
    await app.waitFor(commandLine('get_settings', 'card'));
  });
});

describe('settings store', () => {
  test('set_settings writes the file and broadcasts the record to all three windows', async () => {
    const { app, home } = await start({
      scenario: calls('popup', [
        ['zone', 'set_settings', { value: { zone: 'Asia/Tokyo' } }],
        ['get', 'get_settings', {}],
      ]),
    });
    const r = await results(app, 'popup');
    assert.equal(r.zone.ok, true);
    assert.equal(r.zone.value, null);
    assert.deepEqual(r.get.value, { zone: 'Asia/Tokyo' });
    await waitFile(home.settingsFile, '{\n  "zone": "Asia/Tokyo"\n}');
    assert.deepEqual(app.lines(eventLine('settings')).map((l) => l.target).sort(), PAGES);
    for (const page of PAGES) {
      const got = await app.waitFor((l) => probe('event', page)(l) && probeOf(l).event === 'settings');
      assert.deepEqual(probeOf(got).payload, { zone: 'Asia/Tokyo' });
    }
    await app.kill();
  });

  test('a value that is not an object is stored, written and broadcast unchanged; members in byte order', async () => {
    const { app, home } = await start({
      scenario: calls('card', [
        ['five', 'set_settings', { value: 5 }],
        ['get5', 'get_settings', {}],
        ['obj', 'set_settings', { value: { b: [1, { y: null, x: true }], a: 'é', Z: 1 } }],
      ]),
    });
    const r = await results(app, 'card');
    assert.equal(r.get5.value, 5);
    const events = app.lines(eventLine('settings', 'popup')).map((l) => l.payload);
    assert.deepEqual(events, [5, { b: [1, { y: null, x: true }], a: 'é', Z: 1 }]);
    await waitFile(
      home.settingsFile,
      '{\n  "Z": 1,\n  "a": "é",\n  "b": [\n    1,\n    {\n      "x": true,\n      "y": null\n    }\n  ]\n}',
    );
    await app.kill();
  });

  test('a burst of large settings broadcasts leaves the main process no bigger', async () => {
    const { app } = await start();
    const rssKb = async () => Number((await readFile(`/proc/${app.child.pid}/status`, 'utf8')).match(/VmRSS:\s+(\d+)/)[1]);
    // 100 KB records, each sent to three windows: a payload kept per event would add about 90 MB.
    const burst = (n) => desk.evaluate('card', `
      const pad = 'x'.repeat(100000);
      for (let i = 0; i < ${n}; i++) await api.invoke('set_settings', { value: { pad: pad + i } });
      return true;`, { timeout: 120000 });
    await burst(30);
    const before = await rssKb();
    await burst(300);
    const grown = (await rssKb()) - before;
    assert.ok(grown < 16 * 1024, `main process grew by ${grown} KB`);
  });

  test('when the settings file cannot be written, set_settings still answers null and broadcasts', async () => {
    const home = await desk.makeHome();
    // A directory in the file's place makes the write fail whoever runs the test (root ignores modes).
    await mkdir(path.join(home.settingsFile, 'x'), { recursive: true });
    const { app } = await start({ home, scenario: calls('card', [['set', 'set_settings', { value: { zone: 'UTC' } }]]) });
    const r = await results(app, 'card');
    assert.equal(r.set.ok, true);
    assert.equal(r.set.value, null);
    await app.waitFor(eventLine('settings', 'welcome'));
    assert.deepEqual(await readdir(home.settingsFile), ['x']);
    assert.deepEqual(await readdir(path.dirname(home.settingsFile)), ['settings.json'], 'no temporary file is left');
    await app.kill();
  });
});

describe('command bridge', () => {
  test('the simple commands answer as the table says', async () => {
    const { app } = await start({
      scenario: calls('welcome', [
        ['version', 'version', {}],
        ['ax', 'ax_status', {}],
        ['axs', 'open_ax_settings', {}],
        ['kbd', 'card_keyboard', {}],
        ['hide', 'hide_card', {}],
        ['log', 'js_log', { msg: 'hello' }],
        ['auto', 'autostart_status', {}],
        ['view', 'popup_view', {}],
        ['extra', 'version', { ignored: [1, 2] }],
      ]),
    });
    const r = await results(app, 'welcome');
    const want = { version: '0.1.2', ax: true, axs: null, kbd: null, hide: null, log: null, auto: false, view: 'main', extra: '0.1.2' };
    for (const [id, value] of Object.entries(want)) assert.deepEqual([id, r[id].ok, r[id].value], [id, true, value]);
  });

  test('unknown commands and bad arguments are rejected with a text and run nothing', async () => {
    const { app, home } = await start({
      scenario: calls('card', [
        ['unknown', 'nope', {}],
        ['case', 'Version', {}],
        ['missing', 'set_settings', {}],
        ['url', 'open_url', { url: 5 }],
        ['on', 'set_autostart', { on: 'yes' }],
        ['view', 'open_popup', { view: null }],
        ['text', 'write_clipboard', {}],
        ['msg', 'js_log', { msg: ['a'] }],
      ]),
    });
    const r = await results(app, 'card');
    for (const [id, words] of [
      ['unknown', ['nope']],
      ['case', ['Version']],
      ['missing', ['set_settings', 'value']],
      ['url', ['open_url', 'url']],
      ['on', ['set_autostart', 'on']],
      ['view', ['open_popup', 'view']],
      ['text', ['write_clipboard', 'text']],
      ['msg', ['js_log', 'msg']],
    ]) {
      assert.equal(r[id].ok, false, id);
      assert.equal(r[id].type, 'string', id);
      for (const w of words) assert.ok(r[id].error.includes(w), `${id}: ${r[id].error}`);
    }
    assert.equal(app.lines((l) => l.kind === 'event').length, 0);
    await waitFile(home.settingsFile, '{}');
    await assert.rejects(readFile(home.autostartFile));
    assert.deepEqual(await desk.visibleWindows('^Orlimo$'), []);
    const traced = app.lines((l) => l.kind === 'command' && l.window === 'card' && l.name !== 'js_log');
    assert.ok(traced.length >= 7 && traced.every((l) => l.ok === false));
  });

  test('malformed messages never crash the process', async () => {
    const huge = 'x'.repeat(4 << 20);
    const { app } = await start({
      scenario: `if (PAGE === 'popup') (async () => {
        const post = (m) => window.webkit.messageHandlers.orlimo.postMessage(m);
        const huge = 'x'.repeat(${4 << 20});
        const bad = [
          () => post(42), () => post(null), () => post([1, 2]), () => post({ cmd: 'version' }), () => post(true),
          () => post(''), () => post('{'), () => post('"version"'), () => post('null'), () => post('[]'),
          () => post('{}'), () => post('{"cmd": 5}'), () => post('{"cmd": null}'), () => post('{"cmd": ["version"]}'),
          () => post('{"cmd": "version", "args": [1]}'), () => post('{"cmd": "version", "args": "x"}'),
          () => post('{"cmd": "set_settings", "args": {"value": 1e999}}'),
          () => post('{"cmd": "open_url", "args": {"url": "\\\\ud800"}}'),
          () => post('{"cmd": "' + huge + '"}'), () => post(huge),
          () => post('{"cmd": "js_log", "args": {"msg": "' + huge + '"}}'),
          () => post('{"cmd": "open_popup", "args": {"view": {"deep": ' + '['.repeat(100000) + ']'.repeat(100000) + '}}}'),
          () => api.invoke('set_settings', { value: () => 1 }),
          () => api.invoke('set_settings', { value: 10n }),
          () => api.invoke('set_settings', { value: NaN }),
          () => api.invoke('set_settings', 'zone'),
          () => api.invoke(7, {}),
          () => { const a = {}; a.self = a; return api.invoke('set_settings', { value: a }); },
        ];
        let rejected = 0, answered = 0;
        for (const f of bad) {
          try { await f(); answered++; } catch { rejected++; }
        }
        await report('fuzzed', { rejected, answered, total: bad.length });
        await report('alive', { version: await api.invoke('version') });
      })();`,
    });
    const fuzzed = probeOf(await app.waitFor(probe('fuzzed', 'popup'), { timeout: 30000 }));
    assert.equal(fuzzed.rejected + fuzzed.answered, fuzzed.total);
    // Only the well-formed huge js_log and the 1e999 (a JSON number here, infinite in double) may pass.
    assert.ok(fuzzed.answered <= 2, JSON.stringify(fuzzed));
    assert.equal(probeOf(await app.waitFor(probe('alive', 'popup'))).version, '0.1.2');
    assert.equal(app.exit, undefined);
    assert.equal(huge.length, 4 << 20);
  });

  test('pages never navigate away from the app', async () => {
    const { app, home } = await start({
      // A link click starts its navigation at once, so the native side is asked about it (and about
      // the new window) before the commands that follow; their answers come back in order. A page
      // let go would be unloading by then.
      scenario: `if (PAGE === 'welcome') addEventListener('load', async () => {
        let left = false;
        addEventListener('pagehide', () => { left = true; });
        window.open('https://fenwyck.com/opened');
        const a = document.createElement('a');
        a.href = 'https://fenwyck.com/navigated';
        document.body.append(a);
        a.click();
        await api.invoke('version');
        await api.invoke('version');
        await report('still', { href: location.href, left });
      });`,
    });
    const still = probeOf(await app.waitFor(probe('still', 'welcome')));
    assert.deepEqual([still.href, still.left], ['orlimo://app/welcome.html', false]);
    assert.deepEqual(await home.openedUrls(), []);
  });
});

describe('windows', () => {
  const shown = async (title) => (await desk.visibleWindows(title)).length > 0;
  const focusOf = (page) => (l) => probe('focus', page)(l) || (probe('loaded', page)(l) && probeOf(l).focus);

  test('open_popup sets the view, broadcasts popup-view unchanged, shows and focuses the popup', async () => {
    // A page larger than its window must not stretch it.
    const { app } = await start({
      scenario: `if (PAGE === 'popup') document.body.insertAdjacentHTML('beforeend', '<div style="width:1500px;height:3000px"></div>');`,
    });
    for (const [view, want] of [['settings', 'settings'], ['whatever', 'main'], ['main', 'main'], ['Settings', 'main']]) {
      const since = app.mark();
      assert.equal((await desk.call('card', 'open_popup', { view })).value, null);
      const sent = app.lines(eventLine('popup-view'), since).map((l) => `${l.target}:${l.payload}`);
      assert.deepEqual(sent.sort(), PAGES.map((p) => `${p}:${view}`));
      assert.equal((await desk.call('welcome', 'popup_view')).value, want);
    }
    await desk.waitUntil(() => shown('^Orlimo$'), 5000, 'the popup to show');
    await app.waitFor(focusOf('popup'));
    // Centred on the 1280x800 screen.
    const [id] = await desk.visibleWindows('^Orlimo$');
    const geo = (await desk.run('xdotool', ['getwindowgeometry', id])).stdout;
    assert.match(geo, /Position: 450,100 /);
    assert.match(geo, /Geometry: 380x600/);
    await desk.call('popup', 'hide_popup');
    await desk.waitUntil(async () => !(await shown('^Orlimo$')), 5000, 'the popup to hide');
  });

  test('the popup hides when another application takes the focus', async () => {
    const { app } = await start();
    await desk.call('card', 'open_popup', { view: 'main' });
    await desk.waitUntil(() => shown('^Orlimo$'), 5000, 'the popup to show');
    await app.waitFor(focusOf('popup'));
    desk.spawnClient('xmessage', ['-geometry', '+900+700', 'another application']);
    const [other] = await desk.waitUntil(() => desk.visibleWindows('^xmessage$'), 5000, 'xmessage');
    await desk.run('xdotool', ['windowactivate', '--sync', other]);
    await desk.waitUntil(async () => !(await shown('^Orlimo$')), 5000, 'the popup to hide');
  });

  test('closing the welcome window hides it; its page lives on', async () => {
    const { app } = await start();
    await app.waitFor(focusOf('welcome'));
    await desk.evaluate('welcome', 'window.kept = "state"');
    await desk.run('xdotool', ['key', '--clearmodifiers', 'alt+F4']);
    await desk.waitUntil(async () => !(await shown('^Welcome to Orlimo$')), 5000, 'the welcome window to hide');
    assert.equal((await desk.evaluate('welcome', 'return window.kept')).value, 'state');
  });
});

describe('desktop services', () => {
  test('open_url opens only addresses under the maker-site prefix, in the default browser', async () => {
    const { home } = await start();
    for (const url of [
      'http://fenwyck.com/account/orlimo',
      'https://fenwyck.com',
      'https://fenwyck.com.evil.example/',
      'HTTPS://fenwyck.com/x',
      ' https://fenwyck.com/x',
      'https://evil.example/https://fenwyck.com/',
      'file:///etc/passwd',
    ]) {
      const r = await desk.call('popup', 'open_url', { url });
      assert.deepEqual([r.ok, r.value], [true, null], url);
    }
    const good = 'https://fenwyck.com/account/orlimo?from=app&x=1%202';
    assert.equal((await desk.call('popup', 'open_url', { url: good })).ok, true);
    const opened = await desk.waitUntil(async () => {
      const urls = await home.openedUrls();
      return urls.length ? urls : null;
    }, 5000, 'the test browser');
    assert.deepEqual(opened, [good]);
  });

  test('on a Wayland session the app runs through X, and the browser it opens keeps the user\'s environment', async () => {
    const { home } = await start({ env: { WAYLAND_DISPLAY: 'wayland-orlimo-test' } });
    const url = 'https://fenwyck.com/account/orlimo';
    assert.equal((await desk.call('popup', 'open_url', { url })).ok, true);
    await desk.waitUntil(async () => (await home.openedUrls()).length > 0, 5000, 'the test browser');
    const browserEnv = await readFile(path.join(home.dir, 'browser-env'), 'utf8');
    assert.match(browserEnv, /^WAYLAND_DISPLAY=wayland-orlimo-test$/m);
    assert.doesNotMatch(browserEnv, /^GDK_BACKEND=/m);
    // Nor the settings the app makes for its own pages: a WebKit browser would run without GL or JIT.
    assert.doesNotMatch(browserEnv, /^(GDK_GL|WEBKIT_DISABLE_DMABUF_RENDERER|JSC_useJIT)=/m);
  });

  test('write_clipboard puts the text on CLIPBOARD', async () => {
    await start();
    for (const text of ['1730793600', '2024-11-05 08:00 — Tōkyō “quoted” ✓', 'two\nlines\ttab']) {
      assert.equal((await desk.call('card', 'write_clipboard', { text })).ok, true);
      assert.equal(await desk.readClipboard('clipboard'), text);
    }
  });

  test('set_autostart writes and removes the login entry for the running binary', async () => {
    const { home } = await start();
    assert.equal((await desk.call('popup', 'autostart_status')).value, false);
    assert.equal((await desk.call('popup', 'set_autostart', { on: true })).value, null);
    assert.equal((await desk.call('popup', 'autostart_status')).value, true);
    const entry = await readFile(home.autostartFile, 'utf8');
    assert.match(entry, /^\[Desktop Entry\]\n/);
    assert.ok(entry.includes(`\nExec="${path.join(ROOT, 'build', 'orlimo')}"\n`), entry);
    assert.ok(entry.includes('\nType=Application\n'));
    assert.equal((await desk.call('popup', 'set_autostart', { on: false })).value, null);
    assert.equal((await desk.call('popup', 'autostart_status')).value, false);
    await assert.rejects(readFile(home.autostartFile));
  });
});

describe('single instance and quit', () => {
  test('a second launch shows the popup centred in its main view and exits 0', async () => {
    const { app, home } = await start();
    await desk.call('card', 'open_popup', { view: 'settings' });
    await desk.call('card', 'hide_popup');
    const since = app.mark();
    const second = desk.launch({ home });
    assert.deepEqual(await second.waitExit(10000), { code: 0, signal: null });
    await app.waitFor(eventLine('popup-view', 'popup'), { since });
    assert.deepEqual(app.lines(eventLine('popup-view'), since).map((l) => l.payload), ['main', 'main', 'main']);
    assert.equal((await desk.call('card', 'popup_view')).value, 'main');
    await desk.waitUntil(async () => (await desk.visibleWindows('^Orlimo$')).length === 1, 5000, 'the popup');
    assert.equal(second.trace.length, 0, 'the second process ran no page');
  });

  test('quit ends the process with status 0', async () => {
    const { app } = await start();
    await desk.evaluate('popup', "api.invoke('quit'); return 1");
    assert.deepEqual(await app.waitExit(10000), { code: 0, signal: null });
    assert.ok(app.lines(commandLine('quit', 'popup')).every((l) => l.ok));
  });
});

describe('rendering', () => {
  test('the transparent popup shows the desktop through its clear areas', async () => {
    const home = await desk.makeHome();
    await mkdir(path.dirname(home.settingsFile), { recursive: true });
    await writeFile(home.settingsFile, '{}'); // no welcome window in the way
    const { app } = await start({
      home,
      scenario: `if (PAGE === 'popup') {
        document.documentElement.style.background = 'transparent';
        document.body.style.cssText = 'margin:0;background:transparent';
        document.body.innerHTML = '<div style="margin:50px;width:100px;height:100px;background:#e01010"></div>';
      }`,
    });
    const pixel = async (file, x, y) =>
      (await desk.run('convert', [file, '-format', '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]', '-crop', `1x1+${x}+${y}`, 'info:'])).stdout;
    const before = await desk.screenshot('spine-desktop');
    await desk.call('card', 'open_popup', { view: 'main' });
    await desk.waitUntil(async () => (await desk.visibleWindows('^Orlimo$')).length > 0, 5000, 'the popup');
    await app.waitFor((l) => probe('focus', 'popup')(l) || (probe('loaded', 'popup')(l) && probeOf(l).focus));
    const shot = await desk.waitUntil(async () => {
      const file = await desk.screenshot('spine-transparent-popup');
      return (await pixel(file, 560, 160)) === '224,16,16' ? file : null;
    }, 5000, 'the page to paint');
    // The popup is centred at (450, 100) with its box 50 px inside; elsewhere it is clear.
    for (const [x, y] of [[460, 110], [700, 600], [820, 690]]) {
      assert.equal(await pixel(shot, x, y), await pixel(before, x, y), `a clear area at ${x},${y} shows the desktop`);
    }
  });
});
