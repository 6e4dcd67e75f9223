// The card window is never managed: it stands exactly where the placement rule puts it, never takes the
// keyboard on its own, takes it when the card asks (the zone search field pressed) and gives it back.
// The selection road ignores what the program's own windows select. On Xvfb with openbox.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { startDesktop, probe } from './lib/desktop.js';
import { openTerminal, geometry, xdo } from './lib/terminal.js';
import { settle, isSelection } from './lib/selection.js';

let desk;
let app;
let term;
before(async () => {
  desk = await startDesktop();
  term = await openTerminal(desk, ['$ echo typed here']);
  const home = await desk.makeHome();
  await mkdir(path.dirname(home.settingsFile), { recursive: true });
  await writeFile(home.settingsFile, '{}');
  app = desk.launch({ home, webDir: await desk.webDir('spine') });
  await app.waitFor(probe('loaded', 'card'));
});
after(async () => {
  await app?.kill();
  await desk?.stop();
});

const inCard = async (body) => {
  const r = await desk.evaluate('card', body);
  assert.ok(r.ok, r.error);
  return r.value;
};

test('override-redirect, placed by the rule; the keyboard only while the card asks for it, then back', async () => {
  // A search field in the card page, as the zone picker has.
  await inCard(`const f = document.createElement('input'); f.id = 'search'; document.body.prepend(f); f.focus();`);
  const anchor = { x: 500, y: 300, w: 120, h: 18, physical: false };
  assert.equal((await desk.call('card', 'place_card', { w: 400, h: 300, anchor, pill: false })).ok, true);
  const [id] = await desk.waitUntil(() => desk.visibleWindows('^Orlimo$').then((w) => (w.length ? w : null)));
  const attrs = (await desk.run('xwininfo', ['-id', id])).stdout;
  assert.match(attrs, /Override Redirect State: yes/);
  // The rule's answer on a 1280 x 800 screen with no panels: (486, 320).
  await desk.waitUntil(async () => {
    const g = await geometry(desk, id);
    return g.x === 486 && g.y === 320 && g.w === 400 && g.h === 300;
  }, 5000, 'the card at (486, 320), 400 x 300');
  assert.ok(await term.focused(), 'showing the card leaves the keyboard with the terminal');

  // Asked for: typed keys reach the card's field.
  assert.equal((await desk.call('card', 'card_keyboard', {})).ok, true);
  await desk.waitUntil(async () => (await xdo(desk, 'getwindowfocus')) !== term.id, 5000, 'the card to take the keyboard');
  await xdo(desk, 'type', '--delay', '30', 'tokyo');
  await desk.waitUntil(() => inCard(`return document.getElementById('search').value === 'tokyo';`), 5000, 'the typed text in the field');

  // Given back: the terminal has the keyboard again, and hiding gives it back too.
  assert.equal((await desk.call('card', 'card_keyboard', { on: false })).ok, true);
  await desk.waitUntil(() => term.focused(), 5000, 'the terminal to have the keyboard again');
  await desk.call('card', 'card_keyboard', {});
  await desk.waitUntil(async () => !(await term.focused()), 5000, 'the card to take the keyboard again');
  await desk.call('card', 'hide_card', {});
  await desk.waitUntil(() => term.focused(), 5000, 'the terminal to have the keyboard after the card hid');

  // The user clicks another window while the card has the keyboard: hiding the card leaves it there.
  await desk.call('card', 'place_card', { w: 400, h: 300, anchor, pill: false });
  await desk.waitUntil(async () => (await geometry(desk, id)).mapped, 5000, 'the card shown again');
  await desk.call('card', 'card_keyboard', {});
  await desk.waitUntil(async () => !(await term.focused()), 5000, 'the card to take the keyboard');
  desk.spawnClient('xterm', ['-geometry', '30x4+900+600', '-T', 'orlimo-elsewhere']);
  const [other] = await desk.waitUntil(() => desk.visibleWindows('^orlimo-elsewhere$').then((w) => (w.length ? w : null)), 10000, 'the other window');
  await xdo(desk, 'windowactivate', '--sync', other);
  await desk.call('card', 'hide_card', {});
  await desk.waitUntil(async () => !(await geometry(desk, id)).mapped, 5000, 'the card hidden');
  assert.equal(await xdo(desk, 'getwindowfocus'), other, 'the window the user chose keeps the keyboard');
});

test('a selection made in a window of the program itself is not read by the watcher', async () => {
  const since = app.mark();
  // The card page selects its own text and so takes PRIMARY for the program's X connection.
  await desk.call('card', 'place_card', { w: 300, h: 100, anchor: { x: 100, y: 500, w: 1, h: 18 }, pill: false });
  await inCard(`document.body.insertAdjacentHTML('beforeend', '<p id="own">1730793600</p>');`);
  const [id] = await desk.waitUntil(() => desk.visibleWindows('^Orlimo$').then((w) => (w.length ? w : null)));
  const g = await geometry(desk, id);
  const at = await inCard(`const b = document.getElementById('own').getBoundingClientRect(); return { x: b.x + 4, y: b.y + b.height / 2 };`);
  // A drag from the text out of the window: released outside the card, where a selection would be read.
  const y = Math.round(g.y + at.y);
  await xdo(desk, 'mousemove', Math.round(g.x + at.x), y, 'mousedown', 1, 'mousemove', g.x + g.w + 60, y, 'mouseup', 1);
  await desk.waitUntil(async () => (await desk.readClipboard('primary'))?.includes('1730793600'), 5000, 'the card page to own PRIMARY');
  await desk.call('card', 'hide_card', {});
  const events = await settle(desk, app, since);
  assert.deepEqual(events.filter(isSelection).map((l) => l.payload.text.replace(/-\d+$/, '')), ['sentinel']);
});

test('what works on this desktop: on X11 everything, with the X grab', async () => {
  const r = await desk.call('card', 'desktop_report', {});
  assert.ok(r.ok, r.error);
  assert.deepEqual(r.value, {
    rows: [
      { label: 'Session', value: 'X11' },
      { label: 'Pop-up when you select', value: 'Yes, in every app.' },
      { label: 'Shortcut', value: 'Alt+Shift+E, in every app.' },
    ],
    bindCommand: '',
  });
});
