// The X11 selection watcher under a real X server: what a release of button 1 after a change of
// PRIMARY's owner sends to the card window, what a press sends while the card is up, and what owners
// that misbehave send (nothing).
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { startDesktop, probe, commandLine } from './lib/desktop.js';
import {
  CARD_SCENARIO, isSelection, isDismiss, cardEvents, select, click, xdo, settle, startOwner, watcherThreads,
  watcherIdle, dragSelect, xclipPrimary,
} from './lib/selection.js';

let desk;
let app;
before(async () => {
  desk = await startDesktop();
  const home = await desk.makeHome();
  // Not a first run: no welcome window on the screen, so every click lands on the bare desktop.
  await mkdir(path.dirname(home.settingsFile), { recursive: true });
  await writeFile(home.settingsFile, '{}');
  const webDir = await desk.webDir('spine', { 'scenario.js': CARD_SCENARIO });
  app = desk.launch({ home, webDir });
  await app.waitFor(probe('loaded', 'card'));
});
after(async () => {
  await app?.kill();
  await desk?.stop();
});

const texts = (lines) => lines.filter(isSelection).map((l) => l.payload.text);

describe('selection', () => {
  test('a drag that changes the owner sends the trimmed text at the release, anchored at the pointer', async () => {
    const since = app.mark();
    await xdo(desk, 'mousemove', 600, 400, 'mousedown', 1);
    await select(desk, '  2024-11-05T08:00:00.123Z \n');
    await xdo(desk, 'mouseup', 1);
    const line = await app.waitFor(isSelection, { since });
    assert.deepEqual(line.payload, {
      text: '2024-11-05T08:00:00.123Z',
      anchor: { x: 600, y: 382, w: 1, h: 18, physical: false },
      force: false,
      alt: false,
      app: { name: '', id: '' },
    });
  });

  test('a selection made before the press (keyboard, xclip) is not read at the next click; only a change after the press is', async () => {
    const since = app.mark();
    // As with a selection made with Shift and the arrow keys, or by a program: no pointer gesture made it.
    await select(desk, 'typed with the keyboard');
    await xdo(desk, 'keydown', 'shift', 'keyup', 'shift');
    await click(desk, 310, 300);
    const xclip = await xclipPrimary(desk, 'put there by xclip');
    await click(desk, 300, 300);
    xclip.kill();
    // A press, then a change, and a release of buttons 2 and 3 before that of button 1: read once, at it.
    await xdo(desk, 'mousemove', 330, 300, 'mousedown', 1);
    await select(desk, 'buttons');
    await click(desk, 330, 300, 2);
    await click(desk, 330, 300, 3);
    await xdo(desk, 'mouseup', 1);
    await app.waitFor(isSelection, { since });
    const events = await settle(desk, app, since);
    assert.deepEqual(texts(events).slice(0, -1), ['buttons']);
    assert.deepEqual(events[0].payload.anchor, { x: 330, y: 282, w: 1, h: 18, physical: false });
    assert.equal(events.filter(isDismiss).length, 0, 'no dismiss while the card is hidden');
  });

  test('texts are sent only with 1 to 300 characters after trimming, invalid UTF-8 with U+FFFD', async () => {
    const a300 = 'a'.repeat(300);
    const e300 = 'é'.repeat(300);
    // [served bytes, text sent or null]; each read is over once the owner sees its property taken (a
    // text of 20000 characters is fetched in part, so its property stays: then the watcher's wait shows it).
    const cases = [
      [`  ${a300}\n`, a300],
      [`${a300}b`, null],
      [`\t${e300}\u3000`, e300],
      [' \t\n\u00a0\u2003 ', null],
      ['x'.repeat(20000), null],
      [Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x20, 0x31, 0x37, 0xff]), 'caf\ufffd 17\ufffd'],
    ];
    const since = app.mark();
    for (const [bytes, want] of cases) {
      const at = app.mark();
      const owner = await dragSelect(desk, 320, 300, null, () => startOwner(desk, ['serve'], bytes));
      if (bytes.length === 20000) {
        await owner.said('answered');
        await watcherIdle(desk, app);
      } else {
        await owner.said('taken');
      }
      if (want !== null) await app.waitFor(isSelection, { since: at });
      owner.stop();
    }
    assert.deepEqual(texts(cardEvents(app, since)), cases.map(([, want]) => want).filter((w) => w !== null));
  });

});

describe('dismiss and the shown card', () => {
  // A PLACE selection released at (400, 300) puts the 300 x 200 card at (386, 302): x 386..685, y 302..501.
  async function placeCard() {
    const since = app.mark();
    await dragSelect(desk, 400, 300, 'PLACE');
    const placed = await app.waitFor(commandLine('place_card', 'card'), { since });
    assert.equal(placed.ok, true);
    await desk.waitUntil(async () => (await desk.visibleWindows('^Orlimo$')).length === 1, 5000, 'the card window');
    return app.mark();
  }

  test('a press of button 1 outside the shown card sends dismiss; the page hides the card', async () => {
    const since = await placeCard();
    await click(desk, 100, 100);
    await app.waitFor(isDismiss, { since });
    await app.waitFor(commandLine('hide_card', 'card'), { since });
    // Hidden now: a further press outside sends nothing.
    const after = app.mark();
    const events = await settle(desk, app, after, { x: 120, y: 100 });
    assert.deepEqual(events.map((l) => l.name), ['selection']);
  });

  test('presses and releases inside the shown card send nothing; buttons 2 and 3 never dismiss', async () => {
    const since = await placeCard();
    await dragSelect(desk, 500, 400, 'selected inside the card'); // press inside: no dismiss; release inside: no read
    await click(desk, 100, 100, 3);    // other buttons never dismiss
    await click(desk, 100, 100, 2);
    const events = await settle(desk, app, since, { x: 100, y: 100 });
    // Only the sentinel's own press (outside, card up) dismisses; "selected inside the card" is never read.
    assert.deepEqual(events.map((l) => l.name), ['dismiss', 'selection']);
    assert.match(events[1].payload.text, /^sentinel-/);
  });
});

describe('owners that do not deliver', () => {
  test('an owner that refuses, one that answers after 300 ms, and an INCR transfer send nothing', async () => {
    const since = app.mark();
    const refuse = await dragSelect(desk, 340, 300, null, () => startOwner(desk, ['refuse']));
    await refuse.said('answered');
    await watcherIdle(desk, app);
    const incr = await dragSelect(desk, 340, 300, null, () => startOwner(desk, ['incr']));
    await incr.said('taken');
    // The late answer reaches the watcher after its read gave up, while it waits for events again.
    const late = await dragSelect(desk, 340, 300, null, () => startOwner(desk, ['late', '400'], 'too late'));
    await late.said('answered');
    const events = await settle(desk, app, since);
    assert.equal(events.length, 1, JSON.stringify(events.map((l) => l.payload)));
    assert.match(events[0].payload.text, /^sentinel-/, 'the late answer is not taken for a later read');
    for (const owner of [refuse, incr, late]) owner.stop();
  });
});

describe('watcher start', () => {
  test('ax_granted starts no second watcher', async () => {
    assert.equal((await watcherThreads(app.child.pid)).length, 1);
    const since = app.mark();
    await dragSelect(desk, 350, 300, 'GRANT');
    await app.waitFor(commandLine('ax_granted', 'card'), { since });
    const events = await settle(desk, app, since);
    assert.deepEqual(texts(events).length, 2, 'each release is read once');
    assert.equal((await watcherThreads(app.child.pid)).length, 1);
  });
});
