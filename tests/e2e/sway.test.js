// Orlimo on a Wayland desktop through Xwayland: a headless sway (wlroots), its X window manager, an X
// terminal (xterm) and a Wayland one (foot), driven with a virtual pointer and keyboard. The card stands
// where the placement rule puts it and never takes the keyboard; a selection made in a Wayland app, or
// before the click, pops nothing up at the next click in an X window; `orlimo --show-card` (what a sway
// user binds to Alt+Shift+E) shows the card for a Wayland app's selection, read through data-control.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile, readFile } from 'node:fs/promises';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { commandLine, eventLine, BINARY, waitUntil } from './lib/desktop.js';
import { geometry } from './lib/terminal.js';
import { startSway, swayAvailable } from './lib/sway.js';
import { xclipPrimary } from './lib/selection.js';

const skip = (await swayAvailable()) ? false : 'needs root, sway, Xwayland, xhost, grim and build/wl-input';
const isSelection = eventLine('selection', 'card');
const isPlace = commandLine('place_card', 'card');
const XTERM = 'orlimo-sway-xterm';
const WORD = '1730793600';

describe('under sway', { skip }, () => {
  let sway;
  let desk;
  let app;
  let term; // the xterm window: { id, g }
  let typed; // the file the terminal's `cat` writes typed keys to

  before(async () => {
    sway = await startSway();
    desk = sway.desk;
    const home = await desk.makeHome();
    await mkdir(path.dirname(home.settingsFile), { recursive: true });
    await writeFile(home.settingsFile, '{}');
    typed = path.join(home.dir, 'typed');
    // The word alone on the first row: a double-click a few cells into the row lands on it whatever
    // size sway gives the window.
    desk.spawnClient('xterm', ['-T', XTERM, '-fa', 'DejaVu Sans Mono', '-fs', '14', '-b', '2', '+sb',
      '-e', 'sh', '-c', `printf '%s\\n' '${WORD}' 'second line'; exec cat > '${typed}'`]);
    const [id] = await desk.waitUntil(() => desk.visibleWindows(`^${XTERM}$`).then((w) => (w.length ? w : null)), 20000, 'xterm');
    term = { id, g: await geometry(desk, id) };
    app = desk.launch({ home, env: { TZ: 'UTC' } });
    await app.waitFor(commandLine('get_settings', 'card'), { timeout: 30000 });
  });
  after(async () => {
    await app?.kill();
    await sway?.stop();
  });

  const onWord = () => ({ x: term.g.x + 30, y: term.g.y + 11 });
  const blank = () => ({ x: term.g.x + 300, y: term.g.y + 200 });
  // The pointer is moved twice on its way into an X window: Xwayland learns of the first move as an enter.
  // Each gesture waits out xterm's multi-click time first (a person's pacing): a click soon after the last
  // one would join it into a double or triple click.
  const doubleClick = ({ x, y }) =>
    sway.input('sleep', 300, 'move', x - 1, y, 'move', x, y, 'sleep', 50, 'down', 'up', 'sleep', 80, 'down', 'up');
  const click = ({ x, y }) => sway.input('sleep', 300, 'move', x - 1, y, 'move', x, y, 'sleep', 50, 'down', 'up');

  test('a selection in xterm: the pill by the pointer as the rule places it, and xterm keeps the keyboard', async () => {
    const since = app.mark();
    const p = onWord();
    await doubleClick(p);
    const sel = await app.waitFor(isSelection, { since });
    assert.equal(sel.payload.text, WORD);
    assert.deepEqual(sel.payload.anchor, { x: p.x, y: p.y - 18, w: 1, h: 18, physical: false });
    const placed = await app.waitFor(isPlace, { since });
    assert.equal(placed.args.pill, true);
    // The pill mode of the rule: 4 px into the anchor's right end, its bottom 4 px into the anchor's top,
    // or (on the terminal's first row, with no room above) its top 4 px under the anchor's bottom.
    const { w, h } = placed.args;
    const above = p.y - 18 - h + 4;
    const want = { x: p.x + 1 - 4, y: above >= 0 ? above : p.y - 2, w, h };
    await waitUntil(async () => {
      const [id] = await desk.visibleWindows('^Orlimo$');
      const g = id && (await geometry(desk, id));
      return g && g.x === want.x && g.y === want.y && g.w === want.w && g.h === want.h;
    }, 5000, `the pill at ${JSON.stringify(want)}`);
    await sway.screenshot('e2e/sway-pill');
    assert.equal((await sway.focused())?.name, XTERM, 'sway leaves the keyboard with xterm');
    await sway.input('type', 'zq', 'key', 'Return');
    await waitUntil(async () => (await readFile(typed, 'utf8').catch(() => '')).includes('zq'), 5000, 'the typed keys in xterm');
  });

  test('a selection made in a Wayland app, with the keyboard or by xclip: no pill at the next click in xterm', async () => {
    const since = app.mark();
    // wl-copy serves the Wayland primary selection; sway's X window manager takes X PRIMARY for it. The
    // Wayland watcher shows it once it has settled, as it shows every Wayland app's selection.
    const copier = desk.spawnClient('wl-copy', ['--foreground', '--primary', '1730793601']);
    await app.waitFor((l) => isSelection(l) && l.payload.text === '1730793601', { since });
    await click(blank());
    // What makes the fault: the compositor's window manager serves it to X as PRIMARY's owner.
    assert.equal(await desk.readClipboard('primary'), '1730793601', 'the Wayland selection is X PRIMARY now');
    copier.kill();
    // A person's pace: an owner change within moments of a release is the release's own selection (xterm
    // takes it then), so a program started at once could take PRIMARY inside that window.
    await new Promise((resolve) => setTimeout(resolve, 200));
    const xclip = await xclipPrimary(desk, '1730793602');
    await click(blank());
    xclip.kill();
    // Then a selection made with the pointer: the one event of the lot, and after the others in order.
    await doubleClick(onWord());
    await app.waitFor((l) => isSelection(l) && l.payload.text === WORD, { since });
    assert.deepEqual(app.lines(isSelection, since).map((l) => l.payload.text), ['1730793601', WORD]);
  });

  test('orlimo --show-card with foot focused: the card for the selection in foot, read through data-control', async () => {
    desk.spawnClient('foot', ['-T', 'orlimo-foot', 'sh', '-c', `printf '%s\\n' '${WORD}'; exec cat`]);
    const foot = await waitUntil(async () => {
      const f = await sway.focused();
      return f?.app_id === 'foot' && f.rect ? f : null;
    }, 20000, 'foot to open with the focus');
    // Three clicks select foot's first line.
    const x = foot.rect.x + 30;
    const y = foot.rect.y + 8;
    await sway.input('move', x, y, 'sleep', 50, 'down', 'up', 'sleep', 60, 'down', 'up', 'sleep', 60, 'down', 'up');
    await waitUntil(async () => (await desk.run('wl-paste', ['--primary', '--no-newline'])).stdout.trim() === WORD, 5000, 'foot to own the primary selection');

    const since = app.mark();
    const started = process.hrtime.bigint();
    const asked = await new Promise((resolve) => {
      execFile(BINARY, ['--show-card'], { env: desk.env, encoding: 'utf8' }, (err, stdout, stderr) => resolve({ code: err ? err.code : 0, stderr }));
    });
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    assert.equal(asked.code, 0, asked.stderr);
    console.log(`orlimo --show-card answered in ${ms.toFixed(1)} ms`);
    // The Wayland watcher's pill for the same selection may come first, never after: the shortcut
    // pressed within the settle time must not see its card turn into a pill.
    const sel = await app.waitFor((l) => isSelection(l) && l.payload.force, { since });
    assert.equal(sel.payload.text, WORD);
    const placed = await app.waitFor((l) => isPlace(l) && !l.args.pill, { since });
    assert.equal(placed.args.pill, false);
    // X does not know where the pointer is over a Wayland window; a layer-shell surface mapped for a
    // moment learns it: the anchor is at the pointer in foot, and the card goes by the rule's card mode.
    assert.deepEqual(sel.payload.anchor, { x, y: y - 18, w: 1, h: 18, physical: false });
    const { w, h } = placed.args;
    const want = { x: Math.min(Math.max(x - 14, 0), 1280 - w), y: Math.min(y + 2, 800 - h), w, h };
    await waitUntil(async () => {
      const [id] = await desk.visibleWindows('^Orlimo$');
      const g = id && (await geometry(desk, id));
      return g && g.mapped && g.x === want.x && g.y === want.y && g.w === want.w && g.h === want.h;
    }, 5000, `the card at ${JSON.stringify(want)}`);
    await new Promise((resolve) => setTimeout(resolve, 600)); // past the settle time
    const sels = app.lines(isSelection, since).map((l) => l.payload.force);
    assert.equal(sels.indexOf(true), sels.length - 1, 'no pill after the card');
    await sway.screenshot('e2e/sway-show-card');
    assert.equal((await sway.focused())?.app_id, 'foot', 'foot keeps the keyboard');
  });
});
