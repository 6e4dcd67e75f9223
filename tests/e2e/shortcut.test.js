// The global shortcut Alt+Shift+E under a real X server: one forced selection per press, none for a
// release, a held key or an empty PRIMARY; and a program that starts without the shortcut.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { execFile } from 'node:child_process';
import { startDesktop, probe, waitUntil, BINARY } from './lib/desktop.js';
import {
  CARD_SCENARIO, isSelection, cardEvents, select, clearPrimary, xdo, settle, forcedReadsDone, startKeyGrabber,
  watcherThreads,
} from './lib/selection.js';

let desk;
before(async () => {
  desk = await startDesktop();
});
after(async () => {
  await desk?.stop();
});

/** Starts the app on the probe pages, not as a first run (no welcome window), and waits for the card page. */
async function launch(options = {}) {
  const home = await desk.makeHome();
  await mkdir(path.dirname(home.settingsFile), { recursive: true });
  await writeFile(home.settingsFile, '{}');
  const webDir = await desk.webDir('spine', { 'scenario.js': CARD_SCENARIO });
  const app = desk.launch({ home, webDir, ...options });
  await app.waitFor(probe('loaded', 'card'), { timeout: 20000 });
  return app;
}

const forced = (app, since) => cardEvents(app, since).filter((l) => l.payload?.force === true).map((l) => l.payload);
const selectionOf = (text, x, y) => ({
  text,
  anchor: { x, y: y - 18, w: 1, h: 18, physical: false },
  force: true,
  alt: false,
  app: { name: '', id: '' },
});

describe('shortcut', () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.kill();
  });

  test('each press sends one forced selection at the pointer; holding the keys repeats nothing', async () => {
    await select(desk, '  held word \n');
    await xdo(desk, 'mousemove', 700, 500);
    const since = app.mark();
    await xdo(desk, 'keydown', 'alt+shift+e');
    await app.waitFor(isSelection, { since });
    // Held past the server's auto-repeat delay (660 ms), so the key sends repeated presses without
    // releases in between; only the first is a press.
    await new Promise((resolve) => setTimeout(resolve, 1200));
    await xdo(desk, 'keyup', 'e', 'keyup', 'shift', 'keyup', 'alt');
    await select(desk, 'second press');
    await xdo(desk, 'mousemove', 720, 520, 'key', 'alt+shift+e');
    await app.waitFor((l) => isSelection(l) && l.payload.text === 'second press', { since });
    await forcedReadsDone(app);
    assert.deepEqual(forced(app, since), [selectionOf('held word', 700, 500), selectionOf('second press', 720, 520)]);
  });

  test('with nothing selected a press sends nothing', async () => {
    await clearPrimary(desk);
    await waitUntil(async () => (await desk.readClipboard('primary')) === null, 5000, 'PRIMARY without owner');
    const since = app.mark();
    await xdo(desk, 'key', 'alt+shift+e');
    await select(desk, 'after');
    await xdo(desk, 'key', 'alt+shift+e');
    await app.waitFor((l) => isSelection(l) && l.payload.text === 'after', { since });
    await forcedReadsDone(app);
    assert.deepEqual(forced(app, since).map((p) => p.text), ['after']);
  });
});

/** Runs `orlimo --show-card` on the desktop's bus: { code, stdout, stderr, ms }. */
function showCard(env) {
  const started = process.hrtime.bigint();
  return new Promise((resolve) => {
    execFile(BINARY, ['--show-card'], { env, encoding: 'utf8', timeout: 10000 }, (err, stdout, stderr) =>
      resolve({ code: err ? err.code : 0, stdout, stderr, ms: Number(process.hrtime.bigint() - started) / 1e6 }));
  });
}

describe('orlimo --show-card', () => {
  test('asks the running copy for what Alt+Shift+E does; with no copy running it says so and exits 1', async () => {
    const alone = await showCard(desk.env);
    assert.equal(alone.code, 1);
    assert.match(alone.stderr, /Orlimo is not running/);
    const noBus = await showCard({ PATH: process.env.PATH, DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus' });
    assert.equal(noBus.code, 1);
    assert.match(noBus.stderr, /not running/);

    const app = await launch();
    try {
      await select(desk, 'asked by command');
      await xdo(desk, 'mousemove', 640, 420);
      const since = app.mark();
      const asked = await showCard(desk.env);
      assert.equal(asked.code, 0, asked.stderr);
      assert.equal(asked.stdout, '');
      console.log(`orlimo --show-card answered in ${asked.ms.toFixed(1)} ms`);
      await app.waitFor(isSelection, { since });
      await forcedReadsDone(app);
      assert.deepEqual(forced(app, since), [selectionOf('asked by command', 640, 420)]);
    } finally {
      await app.kill();
    }
  });
});

describe('start-up without the shortcut', () => {
  test('another program holding Alt+Shift+E: start-up completes and the watcher still works', async () => {
    const grabber = await startKeyGrabber(desk);
    const app = await launch();
    try {
      const since = app.mark();
      await select(desk, 'not forced');
      await xdo(desk, 'key', 'alt+shift+e');
      const events = await settle(desk, app, since);
      await forcedReadsDone(app);
      // The press went to the other program: only the watcher's own selection arrived.
      assert.deepEqual(cardEvents(app, since).map((l) => l.payload.force), [false]);
      assert.match(events[0].payload.text, /^sentinel-/);
      assert.equal((await watcherThreads(app.child.pid)).length, 1);
    } finally {
      await app.kill();
      grabber.stop();
    }
  });

  test('one lock-key variant taken: the program holds none of the others and says why', async () => {
    const partial = await startKeyGrabber(desk, { numlock: true });
    const app = await launch();
    try {
      partial.stop();
      // Every variant is free again only if the program let go of the three it could have had.
      const full = await startKeyGrabber(desk);
      full.stop();
      assert.ok(app.output.some((l) => l.includes('Alt+Shift+E')), app.output.join('\n'));
    } finally {
      await app.kill();
      partial.stop();
    }
  });
});
