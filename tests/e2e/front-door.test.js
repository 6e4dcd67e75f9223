// What a new user meets first, on a plain desktop without a compositing manager (openbox, Xvfb): the popup
// over a light window, a copy that prints nothing to the terminal, selections that carry the application
// and the Alt state (a browser's left alone, Alt honoured), and windows destroyed by another client.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { startDesktop, commandLine, eventLine, probe, SCREENS } from './lib/desktop.js';
import { openTerminal, grab, waitPainted, xdo } from './lib/terminal.js';
import { startSniHost, waitPopup } from './lib/tray.js';

let desk;
before(async () => {
  await mkdir(path.join(SCREENS, 'e2e'), { recursive: true });
  desk = await startDesktop({ compositor: false });
});
afterEach(async () => {
  await desk.killApps();
});
after(async () => {
  await desk?.stop();
});

const isSelection = eventLine('selection', 'card');
const isPlace = commandLine('place_card', 'card');
// GTK's and GDK's criticals and GLib's warnings, which a user sees in the terminal that started the program.
const complaints = (app) => app.output.filter((l) => /CRITICAL|-WARNING/.test(l));

async function launch(settings, opts = {}) {
  const home = await desk.makeHome();
  if (settings) {
    await mkdir(path.dirname(home.settingsFile), { recursive: true });
    await writeFile(home.settingsFile, JSON.stringify(settings));
  }
  const app = desk.launch({ home, env: { TZ: 'UTC' }, ...opts });
  await app.waitFor(opts.webDir ? probe('loaded', 'popup') : commandLine('popup_view', 'popup'), { timeout: 30000 });
  return { app, home };
}

test('the popup over a light window shows what lies beneath at its rounded corners, not black squares', async () => {
  // A white terminal under the whole popup, which opens centred on the 1280 x 800 screen.
  const light = desk.spawnClient('xterm', ['-geometry', '100x57+350+4', '-bg', 'white', '-T', 'light-window']);
  await desk.waitUntil(() => desk.visibleWindows('^light-window$').then((w) => w[0]), 10000, 'the light window');
  const { home } = await launch({});
  const beneath = await waitPainted(desk, { x: 0, y: 0, w: 1280, h: 800 }, () => true);
  // A second start opens the popup of the running copy.
  await desk.launch({ home, env: { TZ: 'UTC' } }).exited;
  const win = await waitPopup(desk);
  // The footer: the "Now" box and the card above it move with the clock.
  await waitPainted(desk, { x: win.x + 20, y: win.y + win.h - 36, w: 200, h: 30 }, (px) => px.share(([r]) => r < 200) > 0.01);
  await desk.screenshot('e2e/front-door-popup-no-compositor');
  for (const [dx, dy] of [[1, 1], [win.w - 2, 1], [1, win.h - 2], [win.w - 2, win.h - 2]]) {
    const x = win.x + dx;
    const y = win.y + dy;
    const was = beneath.at(x, y);
    const now = (await grab(desk, { x, y, w: 1, h: 1 })).at(0, 0);
    assert.ok(was.every((v) => v > 200), `beneath (${x}, ${y}) is light: rgb(${was})`);
    assert.deepEqual(now, was, `the corner pixel (${x}, ${y})`);
  }
  // Inside the frame the page is drawn.
  const inside = (await grab(desk, { x: win.x + 30, y: win.y + 30, w: 1, h: 1 })).at(0, 0);
  assert.notDeepEqual(inside, beneath.at(win.x + 30, win.y + 30).map(() => 0));
  light.kill('SIGKILL');
});

test('a copy prints no GTK critical', async () => {
  const { app } = await launch({}, { webDir: await desk.webDir('spine') });
  const r = await desk.call('card', 'write_clipboard', { text: '1730793600' });
  assert.ok(r.ok, r.error);
  assert.equal(await desk.readClipboard('clipboard'), '1730793600');
  assert.deepEqual(complaints(app), []);
});

test('a selection carries its application and the Alt state: a browser is left alone, Alt honoured', { timeout: 120000 }, async () => {
  const term = await openTerminal(desk, ['job 1730797200 finished at 1730793600 ok'], { x: 30, y: 420 });
  const { app } = await launch({ trigger: 'modifier' });

  // Without Alt, the "hold Alt" trigger shows nothing; with Alt held at the release, the card.
  let since = app.mark();
  await term.doubleClick('1730793600');
  let sel = await app.waitFor(isSelection, { since });
  assert.deepEqual(sel.payload.app, { name: 'XTerm', id: 'debian-xterm' });
  assert.equal(sel.payload.alt, false);
  since = app.mark();
  // A drag across "1730797200" whose release comes with Alt held (openbox takes Alt with a press, not a release),
  // after xterm's multi-click time, so that it starts a new selection.
  await new Promise((r) => setTimeout(r, 400));
  const { row, col } = term.find('1730797200');
  const a = term.cell(row, col);
  const b = term.cell(row, col + 10);
  await xdo(desk, 'mousemove', a.x - 3, a.y, 'mousedown', 1, 'mousemove', b.x, b.y, 'keydown', 'alt', 'mouseup', 1, 'sleep', 0.5, 'keyup', 'alt');
  sel = await app.waitFor((l) => isSelection(l) && l.payload.text === '1730797200', { since });
  assert.equal(sel.payload.alt, true, JSON.stringify(app.lines(isSelection, since).map((l) => l.payload)));
  assert.equal((await app.waitFor(isPlace, { since })).args.pill, false);
  await xdo(desk, 'key', 'Escape');

  // Chromium with "Pop up in browsers" off: its selection carries its name and shows nothing.
  await app.kill();
  const { app: app2 } = await launch({ trigger: 'instant', inBrowsers: false });
  const browser = desk.spawnClient('chromium', [
    '--no-sandbox', '--disable-gpu', '--no-first-run', '--password-store=basic', `--user-data-dir=${await desk.makeHome().then((h) => h.dir)}/chromium`,
    '--window-position=700,60', '--window-size=500,300', '--app=data:text/html,<title>browser-page</title><p style="font:32px monospace">1730793600</p>',
  ]);
  const [id] = await desk.waitUntil(() => desk.visibleWindows('^browser-page$').then((w) => (w.length ? w : null)), 30000, 'Chromium');
  await xdo(desk, 'windowactivate', '--sync', id);
  const page = await desk.waitUntil(async () => {
    const r = await desk.run('xwininfo', ['-id', id]);
    const x = Number(/Absolute upper-left X:\s+(\d+)/.exec(r.stdout)?.[1]);
    const y = Number(/Absolute upper-left Y:\s+(\d+)/.exec(r.stdout)?.[1]);
    return Number.isFinite(x) ? { x, y } : null;
  });
  // The number alone on the paragraph's line, about 190 px wide from the page's 8 px margin.
  since = app2.mark();
  await desk.waitUntil(async () => {
    await xdo(desk, 'mousemove', page.x + 100, page.y + 60, 'click', '--repeat', '2', '--delay', '80', '1');
    return app2.lines(isSelection, since).length > 0;
  }, 20000, 'a selection in Chromium').catch(async (e) => {
    await desk.screenshot('e2e/front-door-chromium-failed');
    throw e;
  });
  sel = app2.lines(isSelection, since)[0];
  assert.equal(sel.payload.text, '1730793600');
  assert.equal(sel.payload.app.name, 'Chromium');
  await desk.screenshot('e2e/front-door-chromium');
  // Whatever the card page does next comes from this event; a ping-like wait: the next selection made in
  // the terminal is placed, the browser's never was.
  since = app2.mark();
  await term.doubleClick('1730793600');
  await app2.waitFor(isPlace, { since });
  assert.equal(app2.lines(isPlace, 0).length, 1, 'only the terminal\'s selection was placed');
  browser.kill('SIGKILL');
});

test('a window destroyed by another client is made again; the program never ends for it', async () => {
  const host = await startSniHost(desk);
  try {
    const { app } = await launch(null);
    await host.registered();
    const [welcome] = await desk.waitUntil(() => desk.visibleWindows('^Welcome to Orlimo$').then((w) => (w.length ? w : null)));
    await xdo(desk, 'windowclose', welcome);
    await desk.waitUntil(() => desk.visibleWindows('^Welcome to Orlimo$').then((w) => w.length === 0));

    await host.request('click', { label: 'Getting started' });
    const [again] = await desk.waitUntil(() => desk.visibleWindows('^Welcome to Orlimo$').then((w) => (w.length ? w : null)));
    assert.notEqual(again, welcome, 'a new X window');

    await desk.screenshot('e2e/front-door-welcome-again');

    // The popup too, and then the tray's click.
    await host.request('activate', { x: 700, y: 3 });
    const popup = await waitPopup(desk);
    await xdo(desk, 'windowclose', popup.id);
    await waitPopup(desk, false);
    await host.request('activate', { x: 700, y: 3 });
    await waitPopup(desk);
    assert.equal(app.exit, undefined);
    await host.request('click', { label: 'Quit Orlimo' });
    assert.deepEqual(await app.waitExit(), { code: 0, signal: null });
    assert.deepEqual(complaints(app), []);
  } finally {
    await host.stop();
  }
});
