// Trays for the end-to-end tests: a status-notifier watcher and host on the desktop's private bus
// (lib/sni_host.py, the part of a panel that talks to items, run by Debian's python3 with python3-gi),
// and a real XEmbed tray (Debian's trayer).
//
//   const host = await startSniHost(desk);          // owns org.kde.StatusNotifierWatcher
//   await host.registered();                          // the item's bus name, once it registered
//   await host.request('activate', { x, y });        // props, layout, activate, context, click, release
//   const tray = await startXEmbedTray(desk);        // trayer at the top right of the screen
//   const icon = await trayIcon(desk);               // the icon window embedded in it, with its geometry
import path from 'node:path';
import { once } from 'node:events';
import { fileURLToPath } from 'node:url';

const HOST = path.join(path.dirname(fileURLToPath(import.meta.url)), 'sni_host.py');

export async function startSniHost(desk) {
  const child = desk.spawnClient('/usr/bin/python3', [HOST], { stdio: ['pipe', 'pipe', 'inherit'] });
  const pending = new Map();
  const events = [];
  const waiters = new Set();
  let next = 1;
  let buf = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (d) => {
    buf += d;
    let i;
    while ((i = buf.indexOf('\n')) >= 0) {
      const msg = JSON.parse(buf.slice(0, i));
      buf = buf.slice(i + 1);
      if (msg.event) {
        events.push(msg);
        for (const w of waiters) w();
      } else {
        pending.get(msg.id)?.(msg);
        pending.delete(msg.id);
      }
    }
  });
  const waitEvent = (pred, what, since = 0, timeout = 10000) =>
    new Promise((resolve, reject) => {
      const check = () => {
        const hit = events.slice(since).find(pred);
        if (!hit) return;
        clearTimeout(timer);
        waiters.delete(check);
        resolve(hit);
      };
      const timer = setTimeout(() => {
        waiters.delete(check);
        reject(new Error(`the status-notifier host saw no ${what} within ${timeout} ms`));
      }, timeout);
      waiters.add(check);
      check();
    });
  await waitEvent((e) => e.event === 'ready', 'watcher name');
  return {
    /** The service name of the item that registered (after index `since` of the host's events). */
    async registered(since = 0) {
      return (await waitEvent((e) => e.event === 'registered', 'registration', since)).service;
    },
    mark: () => events.length,
    /** Sends one command; resolves with its value, rejects with the host's error. */
    request(cmd, args = {}, timeout = 10000) {
      const id = next++;
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`host command ${cmd} unanswered`)), timeout);
        pending.set(id, (msg) => {
          clearTimeout(timer);
          if ('error' in msg) reject(new Error(`${cmd}: ${msg.error}`));
          else resolve(msg.value);
        });
        child.stdin.write(`${JSON.stringify({ id, cmd, ...args })}\n`);
      });
    },
    async stop() {
      if (child.exitCode !== null) return;
      child.stdin.end();
      await once(child, 'exit');
    },
  };
}

/**
 * Starts trayer, a real XEmbed system tray, across the top right of the screen. As a normal window
 * (not a dock) openbox gives it the focus on a click, as many panels take it: the case in which a
 * click on the icon first takes the focus from the popup.
 */
export function startXEmbedTray(desk, { takesFocus = true } = {}) {
  return desk.spawnClient('trayer', [
    '--edge', 'top', '--align', 'right', '--widthtype', 'pixel', '--width', '120', '--heighttype', 'pixel',
    '--height', '28', '--SetDockType', takesFocus ? 'false' : 'true', '--SetPartialStrut', 'false', '--expand', 'false',
  ]);
}

/** Ends a client started with desk.spawnClient (its whole process group) and waits for it. */
export async function stopClient(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch {
    return;
  }
  await once(child, 'exit');
}

/**
 * Geometry { id, x, y, w, h } of the program's icon inside the XEmbed tray, once it is embedded and shown:
 * the program's one window with XEmbed information (the icon has the program's window class).
 */
export async function trayIcon(desk, timeout = 10000) {
  return desk.waitUntil(async () => {
    const r = await desk.run('xdotool', ['search', '--onlyvisible', '--class', '^Orlimo$']);
    for (const id of r.stdout.split('\n').filter(Boolean)) {
      const p = await desk.run('xprop', ['-id', id, '_XEMBED_INFO']);
      if (!/_XEMBED_INFO\(_XEMBED_INFO\) = /.test(p.stdout)) continue;
      const g = await windowGeometry(desk, id);
      if (g && g.w > 0) return g;
    }
    return null;
  }, timeout, 'the tray icon embedded in the XEmbed tray');
}

/** The popup window's geometry while it is shown, else null (told apart from the card, the tray icon and
 * the menu, which share its title, by its size). */
export async function shownPopup(desk) {
  for (const id of await desk.visibleWindows('^Orlimo$')) {
    const g = await windowGeometry(desk, id);
    if (g?.mapped && g.w === 380 && g.h === 600) return g;
  }
  return null;
}

/** Waits until the popup is shown (resolves with its geometry) or, with `shown` false, hidden. */
export function waitPopup(desk, shown = true, timeout = 10000) {
  return desk.waitUntil(async () => {
    const g = await shownPopup(desk);
    return shown ? g : !g;
  }, timeout, shown ? 'the popup to show' : 'the popup to hide');
}

/** The tray menu while it is open (a GTK menu of the program), else null. */
export async function openMenu(desk) {
  const r = await desk.run('xdotool', ['search', '--onlyvisible', '--class', '^Orlimo$']);
  for (const id of r.stdout.split('\n').filter(Boolean)) {
    const p = await desk.run('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']);
    if (p.stdout.includes('_NET_WM_WINDOW_TYPE_POPUP_MENU')) return id;
  }
  return null;
}

/**
 * A press of the left button at (x, y) during which `focusTo` takes the keyboard focus, released after the
 * popup has gone: what a tray that takes the focus on the press does before the icon's click arrives.
 */
export async function pressTakingFocus(desk, x, y, focusTo) {
  await desk.run('xdotool', ['mousemove', String(x), String(y), 'mousedown', '1']);
  await desk.run('xdotool', ['windowfocus', '--sync', focusTo]);
  await waitPopup(desk, false);
  await desk.run('xdotool', ['mouseup', '1']);
}

/** A window's position on the screen and its size, or null when it is gone. */
export async function windowGeometry(desk, id) {
  const r = await desk.run('xwininfo', ['-id', id]);
  if (r.code !== 0) return null;
  const num = (label) => Number(r.stdout.match(new RegExp(`${label}:\\s+(-?\\d+)`))?.[1]);
  return {
    id,
    x: num('Absolute upper-left X'),
    y: num('Absolute upper-left Y'),
    w: num('Width'),
    h: num('Height'),
    mapped: /Map State: IsViewable/.test(r.stdout),
  };
}
