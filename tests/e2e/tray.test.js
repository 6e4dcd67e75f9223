// The tray icon under a real X desktop, on both of its paths: as a status-notifier item seen by a watcher
// and host on the session bus (lib/sni_host.py, the part of a panel that talks to items), and as an
// XEmbed icon in a real XEmbed tray (trayer). A click on the icon toggles the popup next to it, and a
// click that first takes the focus from the popup (the tray's press) closes it for good; the menu opens
// the converter, the settings, the getting-started page, or quits.
import { test, describe, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startDesktop, commandLine, eventLine, ROOT } from './lib/desktop.js';
import {
  startSniHost, startXEmbedTray, stopClient, trayIcon, shownPopup, waitPopup, openMenu, pressTakingFocus,
} from './lib/tray.js';

const SCREEN = { w: 1280, h: 800 };
const POPUP = { w: 380, h: 600 };
const CENTRED = { x: (SCREEN.w - POPUP.w) / 2, y: (SCREEN.h - POPUP.h) / 2 };

let desk;
before(async () => {
  desk = await startDesktop({ size: `${SCREEN.w}x${SCREEN.h}` });
});
afterEach(async () => {
  await desk.killApps();
});
after(async () => {
  await desk?.stop();
});

/** Starts the app (not a first run unless `firstRun`) and waits until the popup page has started. */
async function launch({ firstRun = false } = {}) {
  const home = await desk.makeHome();
  if (!firstRun) {
    await mkdir(path.dirname(home.settingsFile), { recursive: true });
    await writeFile(home.settingsFile, '{}');
  }
  const app = desk.launch({ home });
  await app.waitFor(commandLine('popup_view', 'popup'), { timeout: 30000 });
  return { app, home };
}

const popupView = (app, since) => app.waitFor(eventLine('popup-view', 'popup'), { since });

/** A point where nothing is: what an X client could be pressed at without touching the program. */
async function elsewhereWindow() {
  desk.spawnClient('xterm', ['-geometry', '30x4+20+640', '-title', 'elsewhere']);
  return desk.waitUntil(() => desk.visibleWindows('^elsewhere$').then((w) => w[0]), 20000, 'the other window');
}

describe('status-notifier item', () => {
  let host;
  afterEach(async () => {
    await host?.stop();
    host = null;
  });

  test('registers with the watcher; its properties, its image and its menu in order', async () => {
    host = await startSniHost(desk);
    await launch();
    assert.match(await host.registered(), /^org\.kde\.StatusNotifierItem-\d+-1$/);
    const p = await host.request('props');
    assert.deepEqual(
      { Id: p.Id, Title: p.Title, tip: p.ToolTip[2], ItemIsMenu: p.ItemIsMenu, IconName: p.IconName, Menu: p.Menu, Status: p.Status },
      { Id: 'Orlimo', Title: 'Orlimo', tip: 'Orlimo', ItemIsMenu: false, IconName: 'com.fenwyck.Orlimo', Menu: '/MenuBar', Status: 'Active' },
    );
    // The packaged 36 x 36 image, byte for byte, as ARGB in network order.
    const [[w, h, argb]] = p.IconPixmap;
    const rgba = execFileSync('convert', [path.join(ROOT, 'icons', 'orlimo-36.png'), '-depth', '8', 'rgba:-']);
    const want = [];
    for (let i = 0; i < rgba.length; i += 4) want.push(rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]);
    assert.deepEqual([w, h, argb.length], [36, 36, 36 * 36 * 4]);
    assert.deepEqual(argb, want);

    const layout = await host.request('layout');
    assert.deepEqual(layout.map((e) => (e.type === 'separator' ? '---' : e.label)),
      ['Converter', 'Settings\u2026', 'Getting started', '---', 'Quit Orlimo']);
    assert.ok(layout.every((e) => e.enabled && e.visible));
  });

  test('Activate opens the popup below a point at the top edge in the main view, a second one hides it', async () => {
    host = await startSniHost(desk);
    const { app } = await launch();
    await host.registered();
    // The popup page started in its order. account_sync runs on a worker and is not awaited, and the trace
    // shows a command when it is answered, so its line may come before or after popup_view's.
    await app.waitFor(commandLine('account_sync', 'popup'));
    const started = app.lines((l) => l.kind === 'command' && l.window === 'popup').map((l) => l.name).slice(0, 5);
    assert.deepEqual(started.filter((n) => n !== 'account_sync'), ['get_settings', 'version', 'account_status', 'popup_view']);
    assert.ok(started.includes('account_sync'), started.join(' '));

    // Last closed in the settings view (with Escape, through the page): the icon still opens the main one.
    let since = app.mark();
    await host.request('click', { label: 'Settings\u2026' });
    assert.equal((await popupView(app, since)).payload, 'settings');
    await waitPopup(desk);
    since = app.mark();
    await desk.run('xdotool', ['key', 'Escape']);
    await app.waitFor(commandLine('hide_popup', 'popup'), { since });
    await waitPopup(desk, false);

    since = app.mark();
    await host.request('activate', { x: 700, y: 3 });
    assert.equal((await popupView(app, since)).payload, 'main');
    const at = await waitPopup(desk);
    assert.deepEqual({ x: at.x, y: at.y }, { x: 700 - POPUP.w / 2, y: 3 + 6 });
    await desk.screenshot('e2e/tray-popup-main');

    // A host that asks the item for its menu (ContextMenu) gets the same menu; the popup stays.
    await host.request('context', { x: 700, y: 3 });
    await desk.waitUntil(() => openMenu(desk), 10000, 'the tray menu');
    await desk.run('xdotool', ['key', 'Escape']);
    await desk.waitUntil(async () => !(await openMenu(desk)), 10000, 'the menu to close');
    assert.ok(await shownPopup(desk));

    since = app.mark();
    await host.request('activate', { x: 700, y: 3 });
    await waitPopup(desk, false);
    assert.equal(app.lines(eventLine('popup-view'), since).length, 0);
  });

  test('a click on the icon that takes the focus from the popup first closes it, and it stays closed', async () => {
    host = await startSniHost(desk);
    const { app } = await launch();
    await host.registered();
    const other = await elsewhereWindow();
    await host.request('activate', { x: 700, y: 3 });
    await waitPopup(desk);

    // The panel takes the focus on the press, then sends Activate on the release.
    await pressTakingFocus(desk, 700, 3, other);
    const since = app.mark();
    await host.request('activate', { x: 700, y: 3 });
    // A second call answered proves the first one's work is done (the item handles calls in order).
    await host.request('props');
    assert.equal(await shownPopup(desk), null);
    assert.equal(app.lines(eventLine('popup-view'), since).length, 0);

    // The next click is a new one: it opens.
    await host.request('activate', { x: 700, y: 3 });
    await waitPopup(desk);
  });

  test('the menu: Settings…, Converter, Getting started after the welcome window was closed, Quit', async () => {
    host = await startSniHost(desk);
    const { app } = await launch({ firstRun: true });
    await host.registered();
    const [welcome] = await desk.waitUntil(() => desk.visibleWindows('^Welcome to Orlimo$').then((w) => (w.length ? w : null)));
    // The window manager's close (Alt+F4 under openbox) only hides it.
    await desk.run('xdotool', ['windowfocus', '--sync', welcome, 'key', 'alt+F4']);
    await desk.waitUntil(() => desk.visibleWindows('^Welcome to Orlimo$').then((w) => w.length === 0));
    assert.equal(app.exit, undefined);

    for (const [label, view] of [['Settings\u2026', 'settings'], ['Converter', 'main']]) {
      const since = app.mark();
      await host.request('click', { label });
      assert.equal((await popupView(app, since)).payload, view, label);
      const at = await waitPopup(desk);
      assert.deepEqual({ x: at.x, y: at.y }, CENTRED, `${label}: centred`);
    }

    await host.request('click', { label: 'Getting started' });
    assert.deepEqual(await desk.waitUntil(() => desk.visibleWindows('^Welcome to Orlimo$').then((w) => (w.length ? w : null))), [welcome]);

    await host.request('click', { label: 'Quit Orlimo' });
    assert.deepEqual(await app.waitExit(), { code: 0, signal: null });
  });

  test('the icon moves to an XEmbed tray when the watcher goes, and back when one comes', async (t) => {
    const tray = startXEmbedTray(desk);
    t.after(() => stopClient(tray));
    host = await startSniHost(desk);
    const { app } = await launch();
    await host.registered();
    // Both kinds at once would show two icons on a desktop that has both.
    await app.waitFor(commandLine('popup_view', 'popup'));
    assert.equal(await trayIcon(desk, 500).catch(() => null), null);

    await host.request('release');
    const icon = await trayIcon(desk);
    assert.ok(icon.w > 0);

    const again = await startSniHost(desk);
    try {
      await again.registered();
      await desk.waitUntil(async () => !(await trayIcon(desk, 200).catch(() => null)), 10000, 'the XEmbed icon to go');
    } finally {
      await again.stop();
    }
  });
});

describe('XEmbed icon', () => {
  test('embedded in the tray; a left click opens the popup below it, the next closes it for good; a right click opens the menu', async (t) => {
    const tray = startXEmbedTray(desk);
    t.after(() => stopClient(tray));
    const { app } = await launch();
    const icon = await trayIcon(desk);
    const [trayer] = await desk.visibleWindows('^panel$');
    const centre = { x: icon.x + Math.floor(icon.w / 2), y: icon.y + Math.floor(icon.h / 2) };

    let since = app.mark();
    await desk.run('xdotool', ['mousemove', String(centre.x), String(centre.y), 'click', '1']);
    assert.equal((await popupView(app, since)).payload, 'main');
    const at = await waitPopup(desk);
    // Centred under the icon, but kept 8 pixels inside the screen's right edge.
    const x = Math.min(Math.round(icon.x + icon.w / 2 - POPUP.w / 2), SCREEN.w - POPUP.w - 8);
    assert.deepEqual({ x: at.x, y: at.y }, { x, y: icon.y + icon.h + 6 });
    await desk.screenshot('e2e/tray-xembed-popup');

    // The tray takes the focus on the press: the popup is gone before the click arrives, and stays gone.
    since = app.mark();
    await pressTakingFocus(desk, centre.x, centre.y, trayer);
    // The right click's menu proves the left click's release was handled before it.
    await desk.run('xdotool', ['click', '3']);
    await desk.waitUntil(() => openMenu(desk), 10000, 'the tray menu');
    assert.equal(await shownPopup(desk), null);
    assert.equal(app.lines(eventLine('popup-view'), since).length, 0);
    await desk.screenshot('e2e/tray-xembed-menu');

    // The menu's first item is the converter, centred.
    await desk.run('xdotool', ['key', 'Down', 'Return']);
    assert.equal((await popupView(app, since)).payload, 'main');
    const centred = await waitPopup(desk);
    assert.deepEqual({ x: centred.x, y: centred.y }, CENTRED);

    // A right click neither hides the shown popup nor shows it again (the menu's grab takes the focus).
    await desk.run('xdotool', ['mousemove', String(centre.x), String(centre.y), 'click', '3']);
    await desk.waitUntil(() => openMenu(desk), 10000, 'the tray menu');
    assert.ok(await shownPopup(desk), 'shown with the menu open');
    await desk.run('xdotool', ['key', 'Escape']);
    await desk.waitUntil(async () => !(await openMenu(desk)), 10000, 'the menu to close');
    assert.ok(await shownPopup(desk), 'shown after the menu closed');

    // With the focus left alone, a click on the icon closes the shown popup too.
    await desk.run('xdotool', ['click', '1']);
    await waitPopup(desk, false);
  });

  test('a tray that goes and comes back gets the icon again each time, and nothing is printed', async (t) => {
    const { app } = await launch();
    let tray = null;
    t.after(() => tray && stopClient(tray));
    for (let round = 0; round < 8; round++) {
      tray = startXEmbedTray(desk);
      const icon = await trayIcon(desk);
      // A click works in the new tray: the icon's window is its own again, not the one the old tray held.
      const since = app.mark();
      await desk.run('xdotool', ['mousemove', String(icon.x + 2), String(icon.y + 2), 'click', '1']);
      assert.equal((await popupView(app, since)).payload, 'main', `round ${round}`);
      await waitPopup(desk);
      await desk.run('xdotool', ['click', '1']);
      await waitPopup(desk, false);
      await stopClient(tray);
      tray = null;
      await desk.waitUntil(async () => !(await trayIcon(desk, 200).catch(() => null)), 10000, 'the icon to leave with the tray');
    }
    // A last tray, so that the icon's work after the final restart is done before the output is read.
    tray = startXEmbedTray(desk);
    await trayIcon(desk);
    assert.equal(app.exit, undefined);
    // GTK's and GDK's criticals and GLib's warnings, which a user sees in the terminal that started the program.
    assert.deepEqual(app.output.filter((l) => /CRITICAL|-WARNING/.test(l)), []);
  });
});
