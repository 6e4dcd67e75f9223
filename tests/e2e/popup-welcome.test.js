// The popup and welcome pages in their real windows, driven with the real pointer and keyboard: a setting
// changed in the popup's form reaches the settings file and the card window at once, a click outside
// closes the popup, and a sample selected in the welcome window shows the in-page pill and card. The
// pages are the built ones, with the fixture probe beside them so that a test can find where an element
// is drawn (and read what the card shows) before it points at it.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile, readFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { startDesktop, commandLine, eventLine, probe, waitFile, ROOT } from './lib/desktop.js';
import { waitPopup, windowGeometry } from './lib/tray.js';
import { settle, isSelection } from './lib/selection.js';

let desk;
before(async () => {
  desk = await startDesktop();
});
afterEach(async () => {
  await desk.killApps();
});
after(async () => {
  await desk?.stop();
});

/** The built pages, with the probe loaded before the popup's and the welcome page's own script. */
async function probedPages() {
  const web = path.join(ROOT, 'web');
  const files = {};
  for (const f of await readdir(web)) files[f] = await readFile(path.join(web, f), 'utf8');
  for (const page of ['popup', 'welcome']) {
    const own = `<script src="${page}.js"></script>`;
    assert.ok(files[`${page}.html`].includes(own));
    files[`${page}.html`] = files[`${page}.html`].replace(own, `<script src="driver-address.js"></script><script src="probe.js"></script>${own}`);
  }
  return desk.webDir('spine', files);
}

async function launch({ settings, env } = {}) {
  const home = await desk.makeHome();
  if (settings) {
    await mkdir(path.dirname(home.settingsFile), { recursive: true });
    await writeFile(home.settingsFile, JSON.stringify(settings));
  }
  const app = desk.launch({ home, webDir: await probedPages(), env });
  await app.waitFor(commandLine('popup_view', 'popup'), { timeout: 30000 });
  return { app, home };
}

/** Runs `body` in a page and returns its value (the call must succeed). */
async function inPage(page, body) {
  const r = await desk.evaluate(page, body);
  assert.ok(r.ok, r.error);
  return r.value;
}

// Two frames: what the page changed is on the screen.
const painted = (page) => inPage(page, 'await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');

/** The screen point at the centre of the element `selector` picks (scrolled into view) in `page`'s window. */
async function pointOf(page, win, selector) {
  const r = await inPage(page, `
    const el = eval(${JSON.stringify(selector)});
    el.scrollIntoView({ block: 'center' });
    const b = el.getBoundingClientRect();
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };`);
  return { x: Math.round(win.x + r.x), y: Math.round(win.y + r.y) };
}

const click = (p, times = 1) =>
  desk.run('xdotool', ['mousemove', String(p.x), String(p.y), 'click', '--repeat', String(times), '--delay', '80', '1']);

async function openPopup(app, view) {
  const since = app.mark();
  await desk.call('popup', 'open_popup', { view });
  await app.waitFor((l) => probe('event', 'popup')(l) && JSON.parse(l.args.msg).event === 'popup-view', { since });
  const win = await waitPopup(desk);
  await painted('popup');
  return win;
}

test('a setting changed in the popup reaches the settings file and the card at once; a click outside closes it', async () => {
  const { app, home } = await launch({ settings: {} });
  await openPopup(app, 'main');
  await desk.screenshot('e2e/popup-main-light');
  const win = await openPopup(app, 'settings');
  await desk.screenshot('e2e/popup-settings-light');

  const since = app.mark();
  await click(await pointOf('popup', win, `document.querySelector('[data-key="theme"] [data-val="dark"]')`));
  const set = await app.waitFor(commandLine('set_settings', 'popup'), { since });
  assert.equal(set.args.value.theme, 'dark');
  const toCard = await app.waitFor(eventLine('settings', 'card'), { since });
  assert.equal(toCard.payload.theme, 'dark');
  await waitFile(home.settingsFile, (t) => JSON.parse(t).theme === 'dark');
  assert.equal(await inPage('popup', 'return document.documentElement.dataset.theme;'), 'dark');
  await painted('popup');
  await desk.screenshot('e2e/popup-settings-dark');
  await openPopup(app, 'main');
  await desk.screenshot('e2e/popup-main-dark');

  // A press on another program's window takes the focus, and the popup goes.
  desk.spawnClient('xterm', ['-geometry', '30x4+20+640', '-title', 'elsewhere']);
  const [other] = await desk.waitUntil(() => desk.visibleWindows('^elsewhere$').then((w) => (w.length ? w : null)), 20000);
  const g = await windowGeometry(desk, other);
  await click({ x: g.x + 20, y: g.y + 20 });
  await waitPopup(desk, false);
});

test('first run: the welcome page; a sample selected with the pointer shows the pill, and its card reads the default zone', async () => {
  const { app } = await launch({ env: { TZ: 'Asia/Tokyo' } });
  const [id] = await desk.waitUntil(() => desk.visibleWindows('^Welcome to Orlimo$').then((w) => (w.length ? w : null)));
  await app.waitFor(commandLine('get_settings', 'welcome'));
  assert.equal(await inPage('welcome', `return document.querySelector('h1').textContent;`), 'Orlimo is ready.');
  const win = await windowGeometry(desk, id);
  await painted('welcome');
  await desk.screenshot('e2e/welcome');

  const since = app.mark();
  await click(await pointOf('welcome', win, `[...document.querySelectorAll('.ts')].find((s) => s.textContent === '1730793600')`), 2);
  const pill = `document.querySelector('orlimo-pill')`;
  await desk.waitUntil(() => inPage('welcome', `return ${pill}.getBoundingClientRect().width > 0 && ${pill}.style.display !== 'none';`));
  await click(await pointOf('welcome', win, `${pill}.shadowRoot.querySelector('button')`));
  const card = `document.querySelector('orlimo-card').shadowRoot.querySelector('.card')`;
  // Drawn, and fully opaque: an entrance animation stuck on its first frame would leave it invisible.
  const text = await desk.waitUntil(() => inPage('welcome', `const c = ${card};
    return c && c.getBoundingClientRect().height > 0 && getComputedStyle(c).opacity === '1' ? c.textContent : null;`));
  // 2024-11-05 08:00 UTC in the computer's zone, Tokyo.
  assert.match(text, /17:00:00/);
  assert.match(text, /Tokyo|JST|GMT\+9/);
  await painted('welcome');
  await desk.screenshot('e2e/welcome-card');
  // The page's own floater answered; the program's card window, which would put a second pill over
  // it, never heard of the sample.
  const events = await settle(desk, app, since);
  assert.deepEqual(events.filter(isSelection).map((l) => l.payload.text.replace(/-\d+$/, '')), ['sentinel']);
});

test('text selected in the converter field of the popup belongs to the popup: no pill over it', async () => {
  const { app } = await launch({ settings: {} });
  const win = await openPopup(app, 'main');
  const field = `document.querySelector('.et-input input')`;
  const at = await pointOf('popup', win, field);
  await click(at);
  await desk.run('xdotool', ['type', '--delay', '20', '1730793600']);
  await desk.waitUntil(() => inPage('popup', `return ${field}.value === '1730793600';`));
  const since = app.mark();
  // A drag across the field's text from its left edge: it takes PRIMARY for the popup at once.
  const left = Math.round(win.x + (await inPage('popup', `return ${field}.getBoundingClientRect().left;`)) + 4);
  await desk.run('xdotool', ['mousemove', String(left), String(at.y), 'mousedown', '1', 'mousemove', String(at.x), String(at.y), 'mouseup', '1']);
  await desk.waitUntil(async () => (await desk.readClipboard('primary')) === '1730793600', 5000, 'the popup to own PRIMARY');
  const events = await settle(desk, app, since);
  assert.deepEqual(events.filter(isSelection).map((l) => l.payload.text.replace(/-\d+$/, '')), ['sentinel']);
});

test('Continue with Google with a browser that cannot start: the popup says so at once, in its account box', async () => {
  const { app, home } = await launch({ settings: {} });
  // The default browser's program is there but cannot run (its interpreter is missing).
  await writeFile(path.join(home.dir, 'test-browser.sh'), '#!/nonexistent/interpreter\n');
  const win = await openPopup(app, 'settings');
  const since = app.mark();
  await click(await pointOf('popup', win, `document.querySelector('[data-act="signin"]')`));
  await app.waitFor(commandLine('sign_in', 'popup'), { since, timeout: 30000 });
  const message = `document.querySelector('.et-account-msg')?.textContent`;
  const said = await desk.waitUntil(() => inPage('popup', `return ${message};`), 10000, 'the message in the popup');
  assert.equal(said, 'The browser could not be started — please check your default browser.');
  // In sight, not below the fold of the settings it ends.
  const inSight = await inPage('popup', `
    const m = document.querySelector('.et-account-msg').getBoundingClientRect();
    const view = document.querySelector('.et-pop-main').getBoundingClientRect();
    return m.top >= view.top && m.bottom <= view.bottom;`);
  assert.equal(inSight, true);
  await painted('popup');
  await desk.screenshot('e2e/popup-sign-in-no-browser');
});
