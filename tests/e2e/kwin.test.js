// Selections made in native Wayland apps pop up under KWin too: a headless KWin (KDE Plasma's compositor)
// with a GTK 3 text view on Wayland and xterm on its Xwayland, driven through KWin's fake input device.
// KWin's data-control names every new primary selection to every reader (during a GTK drag an empty one
// before each, as GTK drops its old offer first), but none to a new reader while nothing has been selected
// yet: the watcher, started in a fresh session, must not wait for that. The pill
// comes once the drag has settled, for the whole text, by the pointer (found through the layer shell),
// without taking the keyboard; `orlimo --show-card` reads the same selection through data-control; an X
// app's selection, which KWin copies into the Wayland one, is shown once.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { commandLine, eventLine, BINARY, ROOT, waitUntil } from './lib/desktop.js';
import { geometry } from './lib/terminal.js';
import { threadsNamed } from './lib/selection.js';
import { startKwin, kwinAvailable } from './lib/kwin.js';

const GTK_TEXT = path.join(ROOT, 'build', 'gtk-text');
const skip = (await kwinAvailable()) ? false : 'needs root, KWin, Xwayland, dbus-send and build/wl-input';
const isSelection = eventLine('selection', 'card');
const isPlace = commandLine('place_card', 'card');
const WORD = '1730793600';
// Longer than the watcher's settle time and a probe, with room for a loaded machine.
const QUIET_MS = 1500;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('Wayland apps under KWin', { skip }, () => {
  let kwin;
  let desk;
  let app;
  let end; // where the drag in the GTK app let go

  before(async () => {
    kwin = await startKwin();
    desk = kwin.desk;
    const home = await desk.makeHome();
    await mkdir(path.dirname(home.settingsFile), { recursive: true });
    await writeFile(home.settingsFile, '{}');
    app = desk.launch({ home, env: { TZ: 'UTC' } });
    await app.waitFor(commandLine('get_settings', 'card'), { timeout: 30000 });
    await waitUntil(async () => (await threadsNamed(app.child.pid, 'orlimo-wl-watch')).length === 1, 10000, 'the Wayland watcher');
  });
  after(async () => {
    await app?.kill();
    await kwin?.stop();
  });

  // The window titled `name` once it has the focus and a place.
  const focusedWindow = (name) =>
    waitUntil(async () => {
      const f = await kwin.focused();
      return f?.caption === name && f.w > 0 ? f : null;
    }, 20000, `${name} to open with the focus`);

  test('a slow drag in a GTK 3 app on Wayland: one pill by the pointer, for the whole text, and the app keeps the keyboard', async () => {
    const child = desk.spawnClient(GTK_TEXT, ['orlimo-gtk', WORD], { env: { GDK_BACKEND: 'wayland' }, stdio: 'pipe' });
    let out = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (d) => {
      out += d;
    });
    const view = await focusedWindow('orlimo-gtk');
    const [, width, height] = (await waitUntil(async () => /extent (\d+) (\d+)/.exec(out), 10000, 'the text view')).map(Number);
    const y = view.y + Math.round(height / 2);
    const from = view.x + 1;
    const to = view.x + width + 4;
    // About 4 px every 20 ms, each character crossed a new selection named by GTK while the button is down.
    const steps = ['move', from + 300, y + 300, 'sleep', 50, 'move', from, y, 'sleep', 50, 'down'];
    for (let x = from + 4; x < to; x += 4) steps.push('move', x, y, 'sleep', 20);
    steps.push('move', to, y, 'up');
    end = { x: to, y };
    const since = app.mark();
    await kwin.input(...steps);
    const sel = await app.waitFor(isSelection, { since });
    assert.equal(sel.payload.text, WORD);
    assert.equal(sel.payload.force, false);
    assert.deepEqual(sel.payload.anchor, { x: to, y: y - 18, w: 1, h: 18, physical: false });
    const placed = await app.waitFor(isPlace, { since });
    assert.equal(placed.args.pill, true);
    await waitUntil(async () => {
      const [id] = await desk.visibleWindows('^Orlimo$');
      const g = id && (await geometry(desk, id));
      return g && g.mapped !== false && g.x === to + 1 - 4 && Math.abs(g.y - y) <= 18 + placed.args.h;
    }, 5000, 'the pill by the pointer');
    await sleep(QUIET_MS);
    assert.deepEqual(app.lines(isSelection, since).map((l) => l.payload.text), [WORD]);
    assert.equal((await kwin.focused())?.caption, 'orlimo-gtk', 'the GTK app keeps the keyboard');
  });

  test('orlimo --show-card with the GTK app focused: the card for its selection, read through data-control, by the pointer', async () => {
    const since = app.mark();
    const asked = await new Promise((resolve) => {
      execFile(BINARY, ['--show-card'], { env: desk.env, encoding: 'utf8' }, (err, stdout, stderr) => resolve({ code: err ? err.code : 0, stderr }));
    });
    assert.equal(asked.code, 0, asked.stderr);
    const sel = await app.waitFor((l) => isSelection(l) && l.payload.force, { since });
    assert.equal(sel.payload.text, WORD);
    assert.deepEqual(sel.payload.anchor, { x: end.x, y: end.y - 18, w: 1, h: 18, physical: false });
    assert.equal((await kwin.focused())?.caption, 'orlimo-gtk', 'the GTK app keeps the keyboard');
  });

  test('a selection in xterm: exactly one pill, from the X road', async () => {
    const title = 'orlimo-kwin-xterm';
    desk.spawnClient('xterm', ['-T', title, '-fa', 'DejaVu Sans Mono', '-fs', '14', '-b', '2', '+sb',
      '-e', 'sh', '-c', `printf '%s\\n' '${WORD}'; exec cat`]);
    await focusedWindow(title);
    const [id] = await desk.waitUntil(() => desk.visibleWindows(`^${title}$`).then((w) => (w.length ? w : null)), 20000, 'xterm');
    const g = await geometry(desk, id);
    const p = { x: g.x + 30, y: g.y + 11 };
    const since = app.mark();
    // Moved twice on the way in: Xwayland learns of the first move as an enter.
    await kwin.input('move', p.x - 1, p.y, 'move', p.x, p.y, 'sleep', 50, 'down', 'up', 'sleep', 80, 'down', 'up');
    const sel = await app.waitFor(isSelection, { since });
    assert.equal(sel.payload.text, WORD);
    assert.deepEqual(sel.payload.anchor, { x: p.x, y: p.y - 18, w: 1, h: 18, physical: false });
    await sleep(QUIET_MS);
    assert.equal(app.lines(isSelection, since).length, 1);
  });
});
