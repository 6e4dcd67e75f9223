// Card placement on a real X desktop: place_card sizes, moves and shows the card window where the
// placement rule puts it; resize_card moves and resizes it only while it is shown; scale 2.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { startDesktop, probe, waitUntil } from './lib/desktop.js';
import { geometry } from './lib/terminal.js';
import { isSelection, select, xdo } from './lib/selection.js';

let desk;
let app;
before(async () => {
  desk = await startDesktop();  // 1280 x 800, openbox without panels: the work area is the whole screen
  const home = await desk.makeHome();
  await mkdir(path.dirname(home.settingsFile), { recursive: true });
  await writeFile(home.settingsFile, '{}');
  app = desk.launch({ home, webDir: await desk.webDir('spine') });
  await app.waitFor(probe('loaded', 'card'), { timeout: 20000 });
});
after(async () => {
  await app?.kill();
  await desk?.stop();
});

const ANCHOR = { x: 500, y: 300, w: 120, h: 18, physical: false };

async function card() {
  const [id] = await desk.visibleWindows('^Orlimo$');
  return id ? geometry(desk, id) : null;
}

async function call(cmd, args) {
  const r = await desk.call('card', cmd, args);
  assert.equal(r.ok, true, `${cmd} ${JSON.stringify(args)}: ${r.error}`);
  assert.equal(r.value, null);
}

const at = (want) => waitUntil(async () => {
  const g = await card();
  lastSeen = g;
  return g && g.x === want.x && g.y === want.y && g.w === want.w && g.h === want.h && g.mapped;
}, 5000, `the card at ${JSON.stringify(want)} (last seen ${JSON.stringify(lastSeen)})`);
let lastSeen = null;

test('place_card shows the card next to the anchor; resize_card acts only while it is shown', async () => {
  // Before any place_card the card is hidden, and resize_card leaves it so.
  await call('resize_card', { w: 400, h: 300, anchor: ANCHOR, pill: false });
  assert.equal(await card(), null);

  const cases = [
    ['place_card', { w: 400, h: 300, anchor: ANCHOR, pill: false }, { x: 486, y: 320, w: 400, h: 300 }],
    ['place_card', { w: 40, h: 40, anchor: ANCHOR, pill: true }, { x: 616, y: 264, w: 40, h: 40 }],
    // Too low for the card below the anchor: above it, the visible card ends 16 pixels over the anchor.
    ['resize_card', { w: 400, h: 300, anchor: { ...ANCHOR, y: 700 }, pill: false }, { x: 486, y: 406, w: 400, h: 300 }],
    // Past the right edge: kept inside the work area.
    ['resize_card', { w: 400, h: 300, anchor: { ...ANCHOR, x: 1200 }, pill: false }, { x: 880, y: 320, w: 400, h: 300 }],
    // Physical pixels at scale 1 are the same numbers.
    ['place_card', { w: 300, h: 200, anchor: { ...ANCHOR, physical: true }, pill: false }, { x: 486, y: 320, w: 300, h: 200 }],
  ];
  for (const [cmd, args, want] of cases) {
    await call(cmd, args);
    await at(want);
  }

  await call('hide_card', {});
  await waitUntil(async () => (await card()) === null, 5000, 'the card to hide');
  await call('resize_card', { w: 400, h: 300, anchor: ANCHOR, pill: false });
  assert.equal(await card(), null, 'resize_card does not show a hidden card');
});

test('place_card refuses an anchor that is not a record of numbers', async () => {
  for (const anchor of [{ x: '1', y: 2, w: 3, h: 4 }, { x: 1, y: 2, w: 3 }, { x: 1, y: 2, w: 3, h: 4, physical: 1 }]) {
    const r = await desk.call('card', 'place_card', { w: 10, h: 10, anchor, pill: false });
    assert.equal(r.ok, false, JSON.stringify(anchor));
    assert.match(r.error, /anchor/);
  }
  assert.equal(await card(), null);
});

test('at scale 2 the selection anchor is in logical pixels and a physical anchor is divided by the scale', async () => {
  // A second desktop, twice the size, and the app with GDK_SCALE=2: the same logical desktop as above.
  const big = await startDesktop({ size: '2560x1600' });
  try {
    const home = await big.makeHome();
    await mkdir(path.dirname(home.settingsFile), { recursive: true });
    await writeFile(home.settingsFile, '{}');
    const scaled = big.launch({ home, webDir: await big.webDir('spine'), env: { GDK_SCALE: '2' } });
    await scaled.waitFor(probe('loaded', 'card'), { timeout: 20000 });

    await xdo(big, 'mousemove', 1000, 600, 'mousedown', 1);
    await select(big, 'scaled');
    await xdo(big, 'mouseup', 1);
    const line = await scaled.waitFor(isSelection);
    assert.deepEqual(line.payload.anchor, { x: 500, y: 282, w: 1, h: 18, physical: false });

    const r = await big.call('card', 'place_card', { w: 400, h: 300, anchor: { x: 1000, y: 600, w: 240, h: 36, physical: true }, pill: false });
    assert.equal(r.ok, true, r.error);
    // Logical (486, 320) and 400 x 300 on the scale-2 screen.
    await waitUntil(async () => {
      const [id] = await big.visibleWindows('^Orlimo$');
      const g = id && (await geometry(big, id));
      return g && g.x === 972 && g.y === 640 && g.w === 800 && g.h === 600;
    }, 5000, 'the card at physical (972, 640), 800 x 600');
    await scaled.kill();
  } finally {
    await big.stop();
  }
});
