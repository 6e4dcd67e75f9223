// Orlimo under a headless mutter through its Xwayland: the card stands where the placement rule puts it,
// and a selection a Wayland client made (mutter's X window manager then owns X PRIMARY for it) pops
// nothing up at the next click in an X window.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { probe } from './lib/desktop.js';
import { geometry } from './lib/terminal.js';
import { settle, isSelection, xdo } from './lib/selection.js';
import { startMutter, mutterAvailable } from './lib/mutter.js';

const skip = (await mutterAvailable()) ? false : 'needs mutter and Xwayland';

describe('under mutter', { skip }, () => {
  let mutter;
  let desk;
  let app;
  before(async () => {
    mutter = await startMutter();
    desk = mutter.desk;
    const home = await desk.makeHome();
    await mkdir(path.dirname(home.settingsFile), { recursive: true });
    await writeFile(home.settingsFile, '{}');
    app = desk.launch({ home, webDir: await desk.webDir('spine') });
    await app.waitFor(probe('loaded', 'card'), { timeout: 30000 });
  });
  after(async () => {
    await app?.kill();
    await mutter?.stop();
  });

  test('the card at the place the rule gives, not moved by the window manager', async () => {
    const r = await desk.call('card', 'place_card', { w: 400, h: 300, anchor: { x: 500, y: 300, w: 120, h: 18 }, pill: false });
    assert.equal(r.ok, true, r.error);
    const [id] = await desk.waitUntil(() => desk.visibleWindows('^Orlimo$').then((w) => (w.length ? w : null)));
    await desk.waitUntil(async () => {
      const g = await geometry(desk, id);
      return g.mapped && g.x === 486 && g.y === 320 && g.w === 400 && g.h === 300;
    }, 5000, 'the card at (486, 320), 400 x 300');
    await desk.call('card', 'hide_card', {});
  });

  test('what works on this desktop: X11 apps pop up; for Wayland apps, the command to bind', async () => {
    const r = await desk.call('card', 'desktop_report', {});
    assert.ok(r.ok, r.error);
    assert.equal(r.value.rows.find((row) => row.label === 'Session').value, 'Wayland');
    assert.equal(r.value.rows.find((row) => row.label === 'Pop-up when you select').value, 'Yes, in X11 apps.');
    // mutter offers no data-control: the shortcut shows only what it shares with X.
    assert.match(r.value.rows.find((row) => row.label === 'In Wayland apps').value, /shares with X11 apps/);
    assert.equal(r.value.bindCommand, 'orlimo --show-card');
  });

  test('a selection made by a Wayland client does not pop up at the next click', async (t) => {
    const since = app.mark();
    const copier = desk.spawnClient('wl-copy', ['--foreground', '--primary', '1730793601']);
    t.after(() => copier.kill());
    // mutter hands the Wayland selection to X through its window manager, when it does so at all here.
    const mirrored = await desk.waitUntil(async () => (await desk.readClipboard('primary')) === '1730793601', 3000).catch(() => false);
    if (!mirrored) t.diagnostic('mutter did not copy the Wayland selection to X PRIMARY in this run');
    await xdo(desk, 'mousemove', 300, 300, 'click', 1);
    const events = await settle(desk, app, since);
    assert.deepEqual(events.filter(isSelection).map((l) => l.payload.text.replace(/-\d+$/, '')), ['sentinel']);
  });
});
