// GNOME Shell on Wayland, headless, with Orlimo's companion enabled: selections made in Wayland apps
// reach Orlimo through the companion, and only while Orlimo runs. Needs root (a throw-away user runs
// the shell) and the gnome-shell package; skipped otherwise.
import { test, describe, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { once } from 'node:events';
import { execFileSync, spawnSync } from 'node:child_process';
import { cp, readFile, writeFile } from 'node:fs/promises';
import { ROOT, commandLine } from './lib/desktop.js';
import { isSelection, watcherIdle } from './lib/selection.js';
import { startGnome, gnomeSkipReason, lineReader } from './lib/gnome.js';

const TEXT_WINDOW = path.join(ROOT, 'tests', 'e2e', 'lib', 'gtk_text_window.py');
const skip = gnomeSkipReason();
// The forced read is asked for with `orlimo --show-card` (a GNOME custom shortcut runs it).
const SHOW_CARD = spawnSync(path.join(ROOT, 'build', 'orlimo'), ['--help'], { encoding: 'utf8' }).stdout?.includes('--show-card');

const isReport = (l) => l.kind === 'event' && l.target === 'companion' && l.name === 'report';
// Each case waits on its own deadlines; this only keeps a stuck one from holding the whole run.
const CASE = { timeout: 90000 };

describe('GNOME Shell on Wayland: the companion', { skip: skip ?? false }, () => {
  let gnome;
  let app;
  const clients = [];
  before(async () => {
    gnome = await startGnome();
  });
  after(async () => {
    await app?.kill();
    await gnome?.stop();
  });
  afterEach(() => {
    for (const c of clients.splice(0)) {
      try {
        process.kill(-c.pid, 'SIGKILL');
      } catch {
        // gone
      }
    }
  });

  /**
   * A fullscreen GTK 3 window holding `text` (Wayland unless `backend` says x11); resolves with its box and
   * `sees(x, y)`: whether the window has received a pointer motion to (x, y) by now or within a moment.
   */
  async function textWindow(text, top, backend = 'wayland') {
    const c = gnome.spawn('python3', [TEXT_WINDOW, text, String(top)], { env: { GDK_BACKEND: backend } });
    clients.push(c);
    const lines = lineReader(c.stdout);
    const first = await lines.next(20000);
    assert.ok(first, 'the text window was drawn and focused within 20 s');
    const sees = async (x, y) => {
      for (let line; (line = await lines.next(300)) !== null; )
        if (JSON.stringify(JSON.parse(line).pointer) === JSON.stringify([x, y])) return true;
      return false;
    };
    return { ...JSON.parse(first), sees };
  }

  /** A drag across `box` at height `y`; resolves with the selection event it brought and the mark before it. */
  async function dragAcross(box, y) {
    const since = app.mark();
    await gnome.drag(box.x + 2, box.x + box.w - 2, y, box.sees);
    return { sel: await app.waitFor(isSelection, { since, timeout: 10000 }), since };
  }

  /** `orlimo --show-card` in the session: the forced read, as a GNOME custom shortcut runs it. */
  const showCard = () => gnome.run(path.join(ROOT, 'build', 'orlimo'), ['--show-card']);

  test('with Orlimo not running the companion reads nothing; once it runs, it reads the selection', CASE, async () => {
    // wl-copy serving one paste only: the first read by anyone ends it.
    const copy = gnome.spawn('wl-copy', ['--foreground', '--primary', '--paste-once', 'read once 1730793600']);
    clients.push(copy);
    // The companion would read within its 30 ms window; give it far more before looking.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(copy.exitCode, null, 'nobody read the selection while Orlimo was not running');

    app = gnome.launch();
    // The card page listens once it has loaded; a selection before that is dropped.
    await app.waitFor(commandLine('get_settings', 'card'), { timeout: 30000 });
    const report = await app.waitFor((l) => isReport(l) && l.payload.text === 'read once 1730793600', { timeout: 30000 });
    assert.equal(report.payload.drag_end, false);
    if (copy.exitCode === null) await once(copy, 'exit');
  });

  test('a drag in a GTK 3 Wayland window pops the pill at the release point', CASE, async () => {
    const box = await textWindow('  1730793600', 200);
    const y = box.y + Math.round(box.h / 2);
    const { sel, since } = await dragAcross(box, y);
    assert.deepEqual(sel.payload, {
      text: '1730793600',
      anchor: { x: box.x + box.w - 2, y: y - 18, w: 1, h: 18, physical: false },
      force: false,
      alt: false,
      app: { name: '', id: '' },
    });
    const placed = await app.waitFor(commandLine('place_card', 'card'), { since, timeout: 15000 });
    assert.equal(placed.args.pill, true);
  });

  test('wl-copy --primary and a text over the cap: reported without a drag, no pill; over the cap, no text', CASE, async () => {
    const since = app.mark();
    assert.equal(await gnome.copyPrimary('forced 1730793600'), 0);
    const report = await app.waitFor((l) => isReport(l) && l.payload.text === 'forced 1730793600', { since, timeout: 15000 });
    assert.equal(report.payload.drag_end, false);
    assert.equal(await gnome.copyPrimary(`1730793600 ${'x'.repeat(400)}`), 0);
    const capped = await app.waitFor((l) => isReport(l) && l.payload.over_cap, { since, timeout: 15000 });
    assert.equal(capped.payload.text, '');
    assert.equal(app.lines(isSelection, since).length, 0, 'no pill for a selection nobody dragged');
  });

  test('the forced read shows the last text, and nothing after one over the cap', { ...CASE, skip: SHOW_CARD ? false : 'no orlimo --show-card in this build' }, async () => {
    const since = app.mark();
    assert.equal(await gnome.copyPrimary('forced 1730793600'), 0);
    await app.waitFor((l) => isReport(l) && l.payload.text === 'forced 1730793600', { since, timeout: 15000 });
    const shown = await showCard();
    assert.equal(shown.code, 0, shown.stderr);
    const sel = await app.waitFor(isSelection, { since, timeout: 15000 });
    assert.equal(sel.payload.text, 'forced 1730793600');
    assert.equal(sel.payload.force, true);

    const later = app.mark();
    assert.equal(await gnome.copyPrimary(`1730793600 ${'x'.repeat(400)}`), 0);
    await app.waitFor((l) => isReport(l) && l.payload.over_cap, { since: later, timeout: 15000 });
    assert.equal((await showCard()).code, 0);
    // A second forced read after a fresh text proves the first one was handled, and showed nothing.
    assert.equal(await gnome.copyPrimary('after 1730793600'), 0);
    await app.waitFor((l) => isReport(l) && l.payload.text === 'after 1730793600', { since: later, timeout: 15000 });
    await showCard();
    const next = await app.waitFor(isSelection, { since: later, timeout: 15000 });
    assert.equal(next.payload.text, 'after 1730793600', 'nothing was shown for the text over the cap');
  });

  test("an X app's selection gives one pill", CASE, async () => {
    const box = await textWindow('1730793600', 400, 'x11');
    const y = box.y + Math.round(box.h / 2);
    const { sel, since } = await dragAcross(box, y);
    assert.equal(sel.payload.text, '1730793600');
    // Both roads saw the drag: once the X watcher has handled everything up to now, count.
    await watcherIdle(gnome, app);
    assert.equal(app.lines(isSelection, since).length, 1);
  });
});

// The popup's own script, with a step before it that opens the settings, waits for "On this desktop" to
// offer the companion, says what it shows and presses the offer's button, then says what the section
// shows once it is drawn again. Its reports are js_log lines in the trace.
const OFFER_STEP = `(() => {
  const api = window.__ORLIMO__;
  const say = (what) => api.invoke('js_log', { msg: JSON.stringify({ offer: what }) });
  const row = () => [...document.querySelectorAll('.et-desktop .et-set-row')].find((r) => /GNOME Shell companion/.test(r.textContent));
  let pressed = false;
  const look = setInterval(() => {
    const r = row();
    if (!r) return;
    const button = r.querySelector('[data-act="enable-companion"]');
    if (!pressed && button) {
      pressed = true;
      say({ shown: r.textContent, button: button.textContent });
      button.click();
    } else if (pressed && !button) {
      clearInterval(look);
      say({ after: r.textContent });
    }
  }, 100);
  window.addEventListener('load', () => api.invoke('open_popup', { view: 'settings' }));
})();`;

describe('GNOME Shell on Wayland: the companion installed but off', { skip: skip ?? false }, () => {
  let gnome;
  let app;
  before(async () => {
    gnome = await startGnome({ enabled: false });
  });
  after(async () => {
    await app?.kill();
    await gnome?.stop();
  });

  test('the popup offers to turn it on, and only its button does; GNOME Shell then runs it and Orlimo says so', CASE, async () => {
    // The built pages, readable by the session's user, with the step before the popup's script.
    const web = path.join(gnome.dir, 'web');
    await cp(path.join(ROOT, 'web'), web, { recursive: true });
    const html = await readFile(path.join(web, 'popup.html'), 'utf8');
    assert.ok(html.includes('<script src="popup.js"></script>'));
    await writeFile(path.join(web, 'offer.js'), OFFER_STEP);
    await writeFile(path.join(web, 'popup.html'), html.replace('<script src="popup.js">', '<script src="offer.js"></script><script src="popup.js">'));
    execFileSync('chmod', ['-R', 'a+rX', web]);

    assert.notEqual(await gnome.extensionState(), 1, 'off before Orlimo starts');
    app = gnome.launch({ env: { ORLIMO_WEB_DIR: web } });
    const says = (key) => (l) => l.kind === 'command' && l.name === 'js_log' && JSON.parse(l.args.msg).offer?.[key] !== undefined;
    const shown = JSON.parse((await app.waitFor(says('shown'), { timeout: 60000 })).args.msg).offer;
    assert.match(shown.shown, /companion is off/);
    assert.equal(shown.button, 'Turn on');
    // Orlimo asked the shell about the companion and turned nothing on by itself.
    assert.equal(app.lines((l) => l.kind === 'command' && l.name === 'enable_companion').length, 0);

    const enabled = await app.waitFor(commandLine('enable_companion', 'popup'), { timeout: 15000 });
    assert.equal(enabled.ok, true);
    assert.equal(await gnome.extensionState(), 1, 'GNOME Shell runs it');
    // Once on, the companion finds Orlimo and reports (at first, what is selected now: nothing).
    await app.waitFor(isReport, { timeout: 15000 });
    const after = JSON.parse((await app.waitFor(says('after'), { timeout: 15000 })).args.msg).offer;
    assert.match(after.after, /companion shows it your selections/);
  });
});
