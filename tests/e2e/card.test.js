// The main road end to end: a timestamp selected in a real terminal becomes the pill or the card next
// to the pointer; the card copies, grows, follows a settings change and goes away again. The real
// binary with its embedded pages, WebKitGTK, Xvfb with openbox (and xcompmgr, but for the last case).
// Every step is checked from the trace and from the X server, and photographed into
// build/screens/e2e/.
import { test, describe, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile, readFile } from 'node:fs/promises';
import path from 'node:path';
import { startDesktop, commandLine, eventLine, ROOT, SCREENS } from './lib/desktop.js';
import { openTerminal, geometry, grab, waitPainted, xdo } from './lib/terminal.js';

const SCREEN = { w: 1280, h: 800 };
const LOG = [
  '$ tail -n 4 /var/log/deploy/worker.log',
  '2024-11-05 08:00:00 INFO  worker-3 job 8841 finished at 1730793600 (took 42 ms)',
  '2024-11-05 08:00:02 WARN  worker-1 upload retried, last attempt 2024-11-05T08:00:00Z',
  '2024-11-05 08:00:03 INFO  scheduler idle, next run 1730797200',
  '$ ',
];
// Light surfaces of the card and the pill; the terminal is dark, the desktop grey.
const white = ([r, g, b]) => r > 250 && g > 250 && b > 250;

const isSelection = eventLine('selection', 'card');
const isPlace = commandLine('place_card', 'card');
const isResize = commandLine('resize_card', 'card');
const isHide = commandLine('hide_card', 'card');

// Where the card window's top-left corner goes for this fixture. The terminal shows LOG in the same
// cells every run, so each selection ends at the same pointer position and carries the same 1 x 18
// anchor above it. The placement rule itself is table-tested by the native unit tests; these are its
// answers here, with room below every anchor: the card 14 px left of the anchor and 2 px under it,
// the pill 4 px left of the anchor's right end and 4 px into its top.
const AT = {
  pill: { x: 584, y: 37 }, // "1730793600" on the first log line: anchor (587, 73)
  card: { x: 573, y: 93 }, // the same anchor
  finished: { x: 456, y: 93 }, // "finished", same line: anchor (470, 73)
  iso: { x: 780, y: 112 }, // the drag across "2024-11-05T08:00:00Z", second line: anchor (794, 92)
  local: { x: 195, y: 131 }, // the drag across "2024-11-05 08:00:03", third line: anchor (209, 111)
  nextRun: { x: 528, y: 131 }, // "1730797200", third line: anchor (542, 111)
};

/** The visible card or pill inside a window placed at `win`: the page's transparent padding removed. */
function visible(win, pill) {
  return pill
    ? { x: win.x + 6, y: win.y + 6, w: win.w - 12, h: win.h - 12 }
    : { x: win.x + 14, y: win.y + 8, w: win.w - 28, h: win.h - 30 };
}

async function writeSettings(home, record) {
  await mkdir(path.dirname(home.settingsFile), { recursive: true });
  await writeFile(home.settingsFile, JSON.stringify(record, null, 2));
}

/** Starts the app and resolves once the card page has its settings (it subscribes right after). */
async function launch(desk, settings, opts = {}) {
  const home = await desk.makeHome();
  await writeSettings(home, settings);
  const app = desk.launch({ home, env: { TZ: 'UTC' }, ...opts });
  await app.waitFor(commandLine('get_settings', 'card'));
  return { app, home };
}

/** The card window's id (it exists once it has been shown). */
const cardWindow = async (desk) => (await desk.waitUntil(() => desk.visibleWindows('^Orlimo$').then((w) => w[0]), 5000, 'the card window'));

/**
 * Waits for the window to stand at `at` (one of AT; anywhere when none is given) with the size
 * place_card/resize_card `args` asked for, and until its content is drawn. Returns the window rectangle.
 */
async function shownAt(desk, id, args, at) {
  const want = { ...at, w: args.w, h: args.h };
  const got = await desk.waitUntil(
    async () => {
      const g = await geometry(desk, id);
      const placed = !at || (g.x === want.x && g.y === want.y);
      return g.mapped && placed && g.w === want.w && g.h === want.h ? g : null;
    },
    5000,
    `the card window at ${JSON.stringify(want)} for ${JSON.stringify(args)}`,
  ).catch(async (e) => {
    throw new Error(`${e.message}; it is at ${JSON.stringify(await geometry(desk, id))}`);
  });
  await waitPainted(desk, visible(got, args.pill), (px) => px.share(white) > (args.pill ? 0.3 : 0.6));
  return got;
}

/** The whole screen's pixels once two grabs in a row agree. */
const screen = (desk) => waitPainted(desk, { x: 0, y: 0, ...SCREEN }, () => true);

/**
 * Checks the pixel 1 px inside each corner of window `win` against the same pixel in `before` (a grab
 * of the whole screen without the window): equal, or within `tolerance` per channel where a shadow may
 * fall. What lay there must not itself be black, or black would pass.
 */
async function cornersShow(desk, win, before, { tolerance = 0 } = {}) {
  for (const [dx, dy] of [[1, 1], [win.w - 2, 1], [1, win.h - 2], [win.w - 2, win.h - 2]]) {
    const x = win.x + dx;
    const y = win.y + dy;
    const was = before.at(x, y);
    const now = (await grab(desk, { x, y, w: 1, h: 1 })).at(0, 0);
    assert.ok(was.some((v) => v > 20), `beneath (${x}, ${y}) is not black: rgb(${was})`);
    assert.ok(now.every((v, i) => Math.abs(v - was[i]) <= tolerance), `(${x}, ${y}) shows rgb(${now}), beneath rgb(${was})`);
  }
}

/** The window's bounding shape, relative to the window; null when it has none (its whole rectangle). */
async function boundingShape(desk, id) {
  const out = (await desk.run('xwininfo', ['-id', id, '-shape'])).stdout;
  const m = /Window shape extents:\s+(\d+)x(\d+)([+-]\d+)([+-]\d+)/.exec(out);
  const size = /Width:\s+(\d+)[\s\S]*Height:\s+(\d+)/.exec(out);
  if (!m || !size) return null;
  const shape = { x: Number(m[3]), y: Number(m[4]), w: Number(m[1]), h: Number(m[2]) };
  const whole = shape.x === 0 && shape.y === 0 && shape.w === Number(size[1]) && shape.h === Number(size[2]);
  return whole ? null : shape;
}

async function unmapped(desk, id) {
  await desk.waitUntil(async () => !(await geometry(desk, id)).mapped, 5000, 'the card window to be unmapped');
}

/**
 * The y (in the visible card) of the top border of the copy rows: the lowest full-width one-pixel
 * separator line, with light rows above and below it.
 */
async function rowsTop(desk, card) {
  const px = await grab(desk, card);
  const line = ([r]) => r >= 218 && r <= 238;
  const light = ([r]) => r >= 240;
  let found = -1;
  for (let y = 1; y < px.h - 1; y++) {
    if (!line(px.at(20, y)) || !light(px.at(20, y - 1)) || !light(px.at(20, y + 1))) continue;
    let full = true;
    for (let x = 20; x < px.w - 20 && full; x += 3) full = line(px.at(x, y));
    if (full) found = y;
  }
  assert.ok(found > 0, 'the copy rows have a separator above them');
  return found;
}

// A copy row is 5 px of padding, a 17 px line and 5 px of padding; the section has 4 px above its rows.
const ROW_H = 27;
const rowPoint = (card, top, index) => ({ x: card.x + 60, y: card.y + top + 5 + Math.round(ROW_H * (index + 0.5)) });

const click = (desk, { x, y }) => xdo(desk, 'mousemove', x, y, 'click', 1);

before(async () => {
  await mkdir(path.join(SCREENS, 'e2e'), { recursive: true });
});

describe('on a desktop with a compositing manager', () => {
  let desk;
  let term;
  before(async () => {
    desk = await startDesktop();
    term = await openTerminal(desk, LOG);
  });
  afterEach(async () => {
    await desk.killApps();
    await xdo(desk, 'windowactivate', '--sync', term.id);
  });
  after(async () => {
    await desk?.stop();
  });
  const shot = (name) => desk.screenshot(`e2e/${name}`);

  test('trigger "button": pill, card, copy, more formats, Escape, dismiss, no time and the shortcut', async () => {
    const { app } = await launch(desk, {
      zone: 'Europe/Berlin',
      extraZones: ['America/New_York', 'Asia/Tokyo'],
      trigger: 'button',
    });

    // 1. The pill by the pointer, the terminal keeping the keyboard.
    let since = app.mark();
    const release = await term.doubleClick('1730793600');
    const sel = await app.waitFor(isSelection, { since });
    assert.deepEqual(sel.payload, {
      text: '1730793600',
      anchor: { x: release.x, y: release.y - 18, w: 1, h: 18, physical: false },
      force: false,
      alt: false,
      // The terminal's WM_CLASS, and the desktop entry Debian ships for it.
      app: { name: 'XTerm', id: 'debian-xterm' },
    });
    const pill = await app.waitFor(isPlace, { since });
    assert.deepEqual(pill.args, { w: 40, h: 40, anchor: sel.payload.anchor, pill: true });
    const id = await cardWindow(desk);
    await shownAt(desk, id, pill.args, AT.pill);
    assert.ok(await term.focused(), 'the terminal keeps the keyboard focus');
    await shot('01-pill');
    const selected = await screen(desk);

    // Clicking the pill places the full card at the same anchor.
    since = app.mark();
    const pillWin = await geometry(desk, id);
    await click(desk, { x: pillWin.x + 20, y: pillWin.y + 20 });
    const full = await app.waitFor(isPlace, { since });
    assert.equal(full.args.pill, false);
    assert.equal(full.args.w, 400, 'the 372 px card and 14 px on each side');
    assert.ok(full.args.h > 300, `the card's height (${full.args.h})`);
    assert.deepEqual(full.args.anchor, sel.payload.anchor);
    let win = await shownAt(desk, id, full.args, AT.card);
    assert.ok(await term.focused(), 'the terminal keeps the keyboard focus');
    // The shadow under the card, over the grey desktop (128), stays a light shade: repaints blended
    // over earlier frames would have darkened it to a band of 40-50.
    const under = (await grab(desk, { x: win.x + win.w / 2, y: win.y + win.h - 19, w: 1, h: 1 })).at(0, 0)[0];
    assert.ok(under > 100 && under < 128, `the shadow under the card is a light shade (${under})`);
    // The window keeps its whole rectangle; its transparent corners show what lies beneath, but for a
    // trace of the shadow.
    assert.equal(await boundingShape(desk, id), null);
    await cornersShow(desk, win, selected, { tolerance: 16 });
    await shot('02-card');

    // 2. The "ISO 8601 UTC" row (the third) goes to the CLIPBOARD.
    let card = visible(win, false);
    since = app.mark();
    await click(desk, rowPoint(card, await rowsTop(desk, card), 2));
    const copy = await app.waitFor(commandLine('write_clipboard', 'card'), { since });
    assert.deepEqual(copy.args, { text: '2024-11-05T08:00:00Z' });
    assert.equal(copy.ok, true);
    assert.equal(await desk.readClipboard('clipboard'), '2024-11-05T08:00:00Z');
    await waitPainted(desk, card, () => true);
    await shot('03-copied');

    // 6. More formats: the card stores the setting and grows under the same anchor.
    since = app.mark();
    await click(desk, { x: card.x + 40, y: card.y + card.h - 26 });
    const stored = await app.waitFor(commandLine('set_settings', 'card'), { since });
    assert.equal(stored.args.value.moreFormats, true);
    const grown = await app.waitFor((l) => isResize(l) && l.args.h > full.args.h, { since });
    assert.deepEqual({ ...grown.args, h: 0 }, { ...full.args, h: 0 });
    win = await shownAt(desk, id, grown.args, AT.card);
    assert.equal(app.lines(isPlace, since).length, 0, 'growing is no new placing');
    await shot('04-more-formats');
    // "Fewer formats" (now at the bottom of the longer card) shrinks it back.
    card = visible(win, false);
    since = app.mark();
    await click(desk, { x: card.x + 40, y: card.y + card.h - 26 });
    const shrunk = await app.waitFor((l) => isResize(l) && l.args.h === full.args.h, { since });
    await shownAt(desk, id, shrunk.args, AT.card);

    // 3. Escape hides the card, with one hide_card. The card window never takes the keyboard by itself:
    // the test hands it the focus to press the key. (Escape with nothing shown cannot reach the hidden
    // window from the X side at all; the page's answer to it is tried in the browser tests.)
    since = app.mark();
    await xdo(desk, 'windowfocus', '--sync', id);
    await xdo(desk, 'key', 'Escape');
    await app.waitFor(isHide, { since });
    await unmapped(desk, id);
    await xdo(desk, 'windowactivate', '--sync', term.id);
    assert.equal(app.lines(isHide, since).length, 1);

    // A press of the button outside the card dismisses it.
    since = app.mark();
    await term.doubleClick('1730793600');
    const again = await app.waitFor(isPlace, { since });
    await shownAt(desk, id, again.args, AT.pill);
    await click(desk, await geometry(desk, id).then((g) => ({ x: g.x + 20, y: g.y + 20 })));
    await shownAt(desk, id, (await app.waitFor((l) => isPlace(l) && !l.args.pill, { since })).args, AT.card);
    since = app.mark();
    // On the bare desktop: a click in the terminal could join the double-clicks before it.
    await click(desk, { x: SCREEN.w - 100, y: SCREEN.h - 100 });
    await app.waitFor(eventLine('dismiss', 'card'), { since });
    assert.equal(app.lines(eventLine('dismiss', 'card'), since)[0].payload, null);
    await app.waitFor(isHide, { since });
    await unmapped(desk, id);
    await shot('05-dismissed');

    // 4. A word that is no time: the press that starts it takes the pill away, the word shows nothing.
    since = app.mark();
    await term.doubleClick('1730793600');
    await shownAt(desk, id, (await app.waitFor(isPlace, { since })).args, AT.pill);
    since = app.mark();
    await term.doubleClick('finished');
    await app.waitFor((l) => isSelection(l) && l.payload.text === 'finished', { since });
    await app.waitFor(isHide, { since });
    await unmapped(desk, id);
    // Alt+Shift+E on the same word shows the card at once, in its "Nothing to convert" state.
    since = app.mark();
    await xdo(desk, 'key', 'alt+shift+e');
    const forced = await app.waitFor(isSelection, { since });
    assert.equal(forced.payload.text, 'finished');
    assert.equal(forced.payload.force, true);
    const empty = await app.waitFor(isPlace, { since });
    assert.equal(empty.args.pill, false);
    assert.ok(empty.args.h < full.args.h, 'the empty state is smaller than a result');
    await shownAt(desk, id, empty.args, AT.finished);
    assert.equal(app.lines(isPlace, since).length, 1);
    await shot('06-nothing-to-convert');
    assert.ok(await term.focused(), 'the terminal keeps the keyboard focus');
  });

  test('trigger "instant": the card at once; a zone change from the settings re-reads the shown text', async () => {
    // The real card page, with a stand-in popup whose "settings form" moves the zone to Tokyo each time
    // the popup opens (a second launch opens it).
    const web = path.join(ROOT, 'web');
    const pages = {};
    for (const f of ['card.html', 'card.js', 'welcome.html']) pages[f] = await readFile(path.join(web, f), 'utf8');
    const webDir = await desk.webDir('settings-popup', pages);
    const { app, home } = await launch(desk, { zone: 'Europe/Berlin', trigger: 'instant' }, { webDir });

    let since = app.mark();
    await term.drag('2024-11-05T08:00:00Z');
    const sel = await app.waitFor(isSelection, { since });
    assert.equal(sel.payload.text, '2024-11-05T08:00:00Z');
    const shown = await app.waitFor(isPlace, { since });
    assert.equal(shown.args.pill, false);
    const id = await cardWindow(desk);
    await shownAt(desk, id, shown.args, AT.iso);
    assert.equal(app.lines(isPlace, since).length, 1, 'no pill first');
    await shot('07-instant');

    // A time without a zone, read in the default zone; its Unix seconds row tells which reading it is.
    since = app.mark();
    await term.drag('2024-11-05 08:00:03');
    const local = (await app.waitFor((l) => isPlace(l) && app.lines(isPlace, since).length === 1, { since })).args;
    let win = await shownAt(desk, id, local, AT.local);
    const copySeconds = async () => {
      const card = visible(win, false);
      const at = app.mark();
      await click(desk, rowPoint(card, await rowsTop(desk, card), 0));
      return (await app.waitFor(commandLine('write_clipboard', 'card'), { since: at })).args.text;
    };
    assert.equal(await copySeconds(), '1730790003', '08:00:03 in Berlin');

    since = app.mark();
    const second = desk.launch({ home, webDir, env: { TZ: 'UTC' } });
    await second.waitExit();
    const event = await app.waitFor((l) => eventLine('settings', 'card')(l) && l.payload.zone === 'Asia/Tokyo', { since });
    assert.equal(event.payload.trigger, 'instant');
    await app.waitFor(commandLine('hide_popup', 'popup'), { since });
    const resized = app.lines(isResize, since).at(-1);
    if (resized) win = await shownAt(desk, id, resized.args, AT.local);
    await waitPainted(desk, visible(win, false), (px) => px.share(white) > 0.6);
    assert.equal(await copySeconds(), '1730761203', 'the same text read again in Tokyo');
    assert.equal(app.lines(isPlace, since).length, 0, 'a settings change places nothing');
    await waitPainted(desk, visible(win, false), () => true);
    await shot('08-zone-changed');
  });

  test('trigger "modifier": watcher selections are ignored, the shortcut still shows the card', async () => {
    const { app } = await launch(desk, { zone: 'Europe/Berlin', trigger: 'modifier' });
    const since = app.mark();
    await term.doubleClick('1730797200');
    const sel = await app.waitFor(isSelection, { since });
    assert.equal(sel.payload.alt, false);
    await xdo(desk, 'key', 'alt+shift+e');
    const forced = await app.waitFor((l) => isSelection(l) && l.payload.force, { since });
    assert.equal(forced.payload.text, '1730797200');
    const shown = await app.waitFor(isPlace, { since });
    // Events reach the page in order: a place_card for the watcher's selection would come first.
    assert.equal(app.lines(isPlace, since).length, 1);
    assert.equal(shown.args.pill, false);
    await shownAt(desk, await cardWindow(desk), shown.args, AT.nextRun);
    await shot('09-modifier-shortcut');
  });

  test('a computer set to a zone the webview does not know reads times in that zone', async () => {
    // America/Ciudad_Juarez (2022) is missing from the webview's zone data, which would read the
    // computer as being at UTC; the settings leave the zone to the computer.
    const { app } = await launch(desk, { trigger: 'instant' }, { env: { TZ: 'America/Ciudad_Juarez' } });
    const since = app.mark();
    await term.drag('2024-11-05 08:00:03');
    const win = await shownAt(desk, await cardWindow(desk), (await app.waitFor(isPlace, { since })).args);
    const card = visible(win, false);
    const at = app.mark();
    await click(desk, rowPoint(card, await rowsTop(desk, card), 0));
    const copied = await app.waitFor(commandLine('write_clipboard', 'card'), { since: at });
    assert.equal(copied.args.text, '1730818803', '08:00:03 at UTC-7 in Ciudad Juarez');
    await shot('10-system-zone');
  });
});

describe('without a compositing manager', () => {
  let desk;
  let term;
  before(async () => {
    desk = await startDesktop({ compositor: false });
    // Large enough that the pill (above the fourth line) and the card lie over it, not over the bare
    // (black) root window.
    term = await openTerminal(desk, LOG, { cols: 120, rows: 36 });
  });
  afterEach(async () => {
    await desk.killApps();
    await xdo(desk, 'windowactivate', '--sync', term.id);
  });
  after(async () => {
    await desk?.stop();
  });
  const shot = (name) => desk.screenshot(`e2e/${name}`);

  test('the window is cut to the pill and to the card, and is whole while a compositing manager runs', async () => {
    const { app } = await launch(desk, { zone: 'Europe/Berlin', trigger: 'button' });
    const bare = await screen(desk);
    let since = app.mark();
    await term.doubleClick('1730797200');
    const pill = await app.waitFor(isPlace, { since });
    const id = await cardWindow(desk);
    // This desktop's terminal is larger than the others' (every corner lies over text), so the fixed
    // positions of AT do not apply here.
    const pillWin = await shownAt(desk, id, pill.args);
    assert.ok(await term.focused(), 'the terminal keeps the keyboard focus');
    await cornersShow(desk, pillWin, bare);
    assert.deepEqual(await boundingShape(desk, id), { x: 6, y: 6, w: 28, h: 28 });
    await shot('11-no-compositor-pill');

    // The card's top padding lies over the selected word: it shows through, highlighted as before.
    const selected = await screen(desk);
    since = app.mark();
    await click(desk, { x: pillWin.x + 20, y: pillWin.y + 20 });
    const full = await app.waitFor(isPlace, { since });
    const win = await shownAt(desk, id, full.args);
    const cut = { x: 14, y: 8, w: win.w - 28, h: win.h - 30 };
    await cornersShow(desk, win, selected);
    assert.deepEqual(await boundingShape(desk, id), cut);
    await shot('12-no-compositor-card');

    // A compositing manager starts: the window is whole again, its padding drawn transparent (and its
    // shadow with it). It stops: the window is cut again.
    const compositor = desk.spawnClient('xcompmgr');
    await desk.waitUntil(async () => (await boundingShape(desk, id)) === null, 5000, 'the window to be whole');
    await waitPainted(desk, visible(win, false), (px) => px.share(white) > 0.6);
    await cornersShow(desk, win, selected, { tolerance: 16 });
    await shot('13-compositor-started');
    compositor.kill('SIGKILL');
    await desk.waitUntil(async () => (await boundingShape(desk, id))?.h === cut.h, 5000, 'the window to be cut again');
    await waitPainted(desk, visible(win, false), (px) => px.share(white) > 0.6);
    await cornersShow(desk, win, selected);
    await shot('14-compositor-stopped');
  });
});
