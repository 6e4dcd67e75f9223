// Selections made in native Wayland apps pop up by themselves where the compositor offers data-control:
// a headless sway (wlroots) with foot, a GTK 3 text view on Wayland and xterm on its Xwayland, driven by
// a virtual pointer. The pill comes once the selection has settled, by the pointer (found through the
// layer shell), without taking the keyboard; a GTK drag that names a selection at every character gives
// one pill for the whole text; an X app's selection, which the compositor copies into the Wayland one,
// is shown once; and the watcher's thread sleeps while nothing is selected.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile, readFile } from 'node:fs/promises';
import path from 'node:path';
import { commandLine, eventLine, ROOT, waitUntil } from './lib/desktop.js';
import { geometry } from './lib/terminal.js';
import { threadsNamed } from './lib/selection.js';
import { startSway, swayAvailable } from './lib/sway.js';

const GTK_TEXT = path.join(ROOT, 'build', 'gtk-text');
const WATCHER = 'orlimo-wl-watch';
const skip = (await swayAvailable()) ? false : 'needs root, sway, Xwayland, xhost, grim and build/wl-input';
const isSelection = eventLine('selection', 'card');
const isPlace = commandLine('place_card', 'card');
const WORD = '1730793600';
// Longer than the watcher's settle time and a probe, with room for a loaded machine.
const QUIET_MS = 1500;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function switches(pid, tid) {
  const status = await readFile(`/proc/${pid}/task/${tid}/status`, 'utf8');
  return [...status.matchAll(/ctxt_switches:\s+(\d+)/g)].reduce((n, m) => n + Number(m[1]), 0);
}

describe('Wayland apps under sway', { skip }, () => {
  let sway;
  let desk;
  let app;

  before(async () => {
    sway = await startSway();
    desk = sway.desk;
    const home = await desk.makeHome();
    await mkdir(path.dirname(home.settingsFile), { recursive: true });
    await writeFile(home.settingsFile, '{}');
    app = desk.launch({ home, env: { TZ: 'UTC' } });
    await app.waitFor(commandLine('get_settings', 'card'), { timeout: 30000 });
    await waitUntil(async () => (await threadsNamed(app.child.pid, WATCHER)).length === 1, 10000, 'the Wayland watcher');
  });
  after(async () => {
    await app?.kill();
    await sway?.stop();
  });

  // The window whose title is `name`, from sway's tree, once it has the focus and a place.
  const focusedWindow = (name) =>
    waitUntil(async () => {
      const f = await sway.focused();
      return f?.name === name && f.rect?.width > 0 ? f : null;
    }, 20000, `${name} to open with the focus`);

  // The pill's window by a selection ending at (x, y): at the placement rule's pill position across, and
  // within its own height of the pointer up or down (on the top row the rule keeps it on the screen).
  async function pillBy({ x, y }, placed) {
    const wantX = x + 1 - 4;
    return waitUntil(async () => {
      const [id] = await desk.visibleWindows('^Orlimo$');
      const g = id && (await geometry(desk, id));
      return g && g.mapped !== false && g.x === wantX && g.y >= 0 && Math.abs(g.y - y) <= 18 + placed.args.h ? g : null;
    }, 5000, `the pill at x ${wantX}, by y ${y}`);
  }

  // A drag over foot's first row up to `end`, the button still down. The pointer comes from elsewhere, and
  // foot drops moves that come too close to the press: a person's pace.
  const dragIn = (foot, end) =>
    sway.input('move', foot.rect.x + 300, foot.rect.y + 300, 'sleep', 50, 'move', foot.rect.x + 5, end.y, 'sleep', 50,
      'down', 'move', foot.rect.x + 10, end.y, 'sleep', 50, 'move', foot.rect.x + 60, end.y, 'sleep', 50,
      'move', end.x, end.y, 'sleep', 50);

  // A window by its title, wherever it is in sway's tree.
  async function windowNamed(name) {
    const walk = (n) => (n.name === name && n.pid ? n : [...(n.nodes ?? []), ...(n.floating_nodes ?? [])].map(walk).find(Boolean));
    return walk(await sway.swaymsg('-t', 'get_tree')) ?? null;
  }

  test('a drag in foot: one pill by the pointer once the selection settles, and foot keeps the keyboard', async () => {
    desk.spawnClient('foot', ['-T', 'orlimo-foot', 'sh', '-c', `printf '%s\\n' '${WORD}'; exec cat`]);
    const foot = await focusedWindow('orlimo-foot');
    const y = foot.rect.y + 8;
    const end = { x: foot.rect.x + 200, y };
    const since = app.mark();
    // foot drops moves that come too close to the press: a person's pace.
    await dragIn(foot, end);
    const started = performance.now();
    await sway.input('up');
    const sel = await app.waitFor(isSelection, { since });
    console.log(`foot: release → selection event ${(performance.now() - started).toFixed(0)} ms`);
    assert.equal(sel.payload.text, WORD);
    assert.equal(sel.payload.force, false);
    assert.deepEqual(sel.payload.anchor, { x: end.x, y: end.y - 18, w: 1, h: 18, physical: false });
    const placed = await app.waitFor(isPlace, { since });
    assert.equal(placed.args.pill, true);
    await pillBy(end, placed);
    await sway.screenshot('e2e/sway-foot-pill');
    assert.equal((await sway.focused())?.name, 'orlimo-foot', 'foot keeps the keyboard');
    await sleep(QUIET_MS);
    assert.equal(app.lines(isSelection, since).length, 1);
  });

  test('a slow drag in a GTK 3 app on Wayland: one pill, for the whole text', async () => {
    const child = desk.spawnClient(GTK_TEXT, ['orlimo-gtk', WORD], { env: { GDK_BACKEND: 'wayland' }, stdio: 'pipe' });
    let out = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (d) => {
      out += d;
    });
    const view = await focusedWindow('orlimo-gtk');
    const [, width, height] = (await waitUntil(async () => /extent (\d+) (\d+)/.exec(out), 10000, 'the text view')).map(Number);
    const y = view.rect.y + Math.round(height / 2);
    const from = view.rect.x + 1;
    const to = view.rect.x + width + 4;
    // About 4 px every 20 ms: a character of a 32 px monospace font every 100 ms or so, each a new
    // selection named by GTK while the button is down.
    const steps = ['move', from, y, 'sleep', 50, 'down'];
    for (let x = from + 4; x < to; x += 4) steps.push('move', x, y, 'sleep', 20);
    steps.push('move', to, y, 'up');
    const since = app.mark();
    await sway.input(...steps);
    const sel = await app.waitFor(isSelection, { since });
    assert.equal(sel.payload.text, WORD);
    await sleep(QUIET_MS);
    assert.deepEqual(app.lines(isSelection, since).map((l) => l.payload.text), [WORD]);
    assert.equal((await sway.focused())?.name, 'orlimo-gtk', 'the GTK app keeps the keyboard');
  });

  test('a selection in xterm: exactly one pill, from the X road', async () => {
    const title = 'orlimo-watch-xterm';
    desk.spawnClient('xterm', ['-T', title, '-fa', 'DejaVu Sans Mono', '-fs', '14', '-b', '2', '+sb',
      '-e', 'sh', '-c', `printf '%s\\n' '${WORD}'; exec cat`]);
    const [id] = await desk.waitUntil(() => desk.visibleWindows(`^${title}$`).then((w) => (w.length ? w : null)), 20000, 'xterm');
    const g = await geometry(desk, id);
    const p = { x: g.x + 30, y: g.y + 11 };
    const since = app.mark();
    // Moved twice on the way in: Xwayland learns of the first move as an enter.
    await sway.input('move', p.x - 1, p.y, 'move', p.x, p.y, 'sleep', 50, 'down', 'up', 'sleep', 80, 'down', 'up');
    const sel = await app.waitFor(isSelection, { since });
    assert.equal(sel.payload.text, WORD);
    await sleep(QUIET_MS);
    assert.equal(app.lines(isSelection, since).length, 1);
  });

  test('a drag in foot after an xterm selection: the pill for it, though xterm still owns X PRIMARY', async () => {
    const foot = await windowNamed('orlimo-foot');
    const end = { x: foot.rect.x + 200, y: foot.rect.y + 8 };
    const since = app.mark();
    await dragIn(foot, end);
    await sway.input('up');
    const sel = await app.waitFor(isSelection, { since });
    assert.equal(sel.payload.text, WORD);
    assert.deepEqual(sel.payload.anchor, { x: end.x, y: end.y - 18, w: 1, h: 18, physical: false });
  });

  test('idle: the thread of the Wayland watcher does not wake over 10 s without selections', async () => {
    const [tid] = await threadsNamed(app.child.pid, WATCHER);
    assert.ok(tid, 'the watcher thread runs');
    const before = await switches(app.child.pid, tid);
    await sleep(10000);
    assert.equal(await switches(app.child.pid, tid), before);
  });
});
