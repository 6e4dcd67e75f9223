// Helpers for the selection, shortcut and placement tests: real X clients (xsel, xdotool and the
// x-primary-owner helper) driving PRIMARY and the pointer, the x-watcher-ping helper that waits for the
// watcher to catch up, and the card-side fixture that places the card the way the card page does.
import { spawn } from 'node:child_process';
import { readdir, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ROOT, eventLine, waitUntil } from './desktop.js';

export const OWNER_HELPER = path.join(ROOT, 'build', 'x-primary-owner');
export const GRAB_HELPER = path.join(ROOT, 'build', 'x-key-grabber');
export const PING_HELPER = path.join(ROOT, 'build', 'x-watcher-ping');
export const WATCHER_THREAD = 'orlimo-watcher';
export const FORCED_THREAD = 'orlimo-forced';

// The card fixture: a selection whose text is PLACE puts a 300 x 200 card next to its anchor, GRANT
// calls ax_granted, and a dismiss hides the card, as the real card page does.
export const CARD_SCENARIO = `if (PAGE === 'card') {
  api.listen('selection', (e) => {
    const t = e.payload.text;
    if (t === 'PLACE') api.invoke('place_card', { w: 300, h: 200, anchor: e.payload.anchor, pill: false });
    if (t === 'GRANT') api.invoke('ax_granted', {});
  });
  api.listen('dismiss', () => api.invoke('hide_card', {}));
}
`;

export const isSelection = eventLine('selection', 'card');
export const isDismiss = eventLine('dismiss', 'card');
/** The card events (selection and dismiss) since `since`, in order. */
export const cardEvents = (app, since) => app.lines((l) => isSelection(l) || isDismiss(l), since);

/**
 * Puts text on PRIMARY with xsel and resolves once xsel owns it (xsel takes the selection in a child
 * process after it returns): from then on, the owner change is ahead of any later input in what the
 * watcher receives.
 */
export async function select(desk, text) {
  // xsel refuses to start without a HOME (it keeps a log there); the desktop's environment has none.
  const r = await desk.run('xsel', ['-p', '-i'], { input: text, env: { HOME: tmpdir() } });
  if (r.code !== 0) throw new Error(`xsel failed: ${r.stderr}`);
  await waitUntil(async () => (await desk.readClipboard('primary')) === text, 5000, 'xsel to own PRIMARY');
}

/**
 * Puts text on PRIMARY the way a script does, with xclip (in the foreground, so the harness owns the
 * process), and resolves once xclip owns it.
 */
export async function xclipPrimary(desk, text) {
  const c = desk.spawnClient('xclip', ['-quiet', '-selection', 'primary', '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
  c.stdin.end(text);
  await waitUntil(async () => (await desk.readClipboard('primary')) === text, 5000, 'xclip to own PRIMARY');
  return c;
}

/** Leaves PRIMARY without an owner. */
export async function clearPrimary(desk) {
  await desk.run('xsel', ['-p', '-c'], { env: { HOME: tmpdir() } });
}

export async function xdo(desk, ...args) {
  const r = await desk.run('xdotool', args.map(String));
  if (r.code !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${r.stderr}`);
}

export const click = (desk, x, y, button = 1) => xdo(desk, 'mousemove', x, y, 'click', button);

/**
 * A selection made with the pointer at (x, y), as a drag makes it: button 1 goes down, `take()` makes
 * the new owner (by default xsel with `text`), and the release follows. Only an owner change after the
 * press counts for the release that ends it. Resolves with whatever `take()` resolved with.
 */
export async function dragSelect(desk, x, y, text, take = () => select(desk, text)) {
  await xdo(desk, 'mousemove', x, y, 'mousedown', 1);
  const taken = await take();
  await xdo(desk, 'mouseup', 1);
  return taken;
}

/**
 * Resolves once the watcher has handled everything sent to it so far and waits for the next event: the
 * x-watcher-ping helper pings the watcher's window and the watcher answers in the order of its events.
 * A release still being handled (the 40 ms pause, the read) drops the pings that reach it meanwhile; the
 * helper pings again until one is answered. Events that reach the watcher during a read are dropped by
 * design, so a test that changes PRIMARY right after a release that reads nothing must wait for this
 * first.
 */
export async function watcherIdle(desk, app, timeout = 5000) {
  const r = await desk.run(PING_HELPER, [String(app.child.pid), String(timeout)], { timeout: timeout + 2000 });
  if (r.code !== 0) throw new Error(`the selection watcher did not answer its ping: ${r.stderr.trim()}`);
}

let sentinels = 0;
/**
 * Proves that everything the watcher got before now has been handled: a drag at (x, y) that selects a
 * fresh text (press, new owner, release), then its `selection`. The press comes first so that the owner
 * change cannot count as belonging to an earlier release. Returns the card events since `since`, the
 * sentinel's included.
 */
export async function settle(desk, app, since, { x = 20, y = 20 } = {}) {
  const text = `sentinel-${++sentinels}`;
  await watcherIdle(desk, app);
  await dragSelect(desk, x, y, text);
  await app.waitFor((l) => isSelection(l) && l.payload.text === text, { since });
  return cardEvents(app, since);
}

/**
 * Starts a helper program on the desktop with `input` on its standard input and resolves once it has
 * printed "ready". `said(word, n)` resolves once it has printed `word` n times.
 */
async function startHelper(desk, program, args, input) {
  const child = spawn(program, args, { env: desk.env, stdio: ['pipe', 'pipe', 'inherit'], detached: true });
  desk.children.push(child);
  child.stdin.end(input);
  const words = [];
  const waiters = new Set();
  let exited = false;
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (d) => {
    words.push(...d.split('\n').filter(Boolean));
    for (const w of waiters) w();
  });
  child.on('exit', () => {
    exited = true;
    for (const w of waiters) w();
  });
  const name = path.basename(program);
  const said = (word, n = 1, timeout = 10000) =>
    new Promise((resolve, reject) => {
      const timer = setTimeout(() => done(new Error(`${name}: no "${word}" within ${timeout} ms`)), timeout);
      const check = () => {
        if (words.filter((w) => w === word).length >= n) done();
        else if (exited) done(new Error(`${name} exited before "${word}" (${words.join(' ')})`));
      };
      const done = (err) => {
        clearTimeout(timer);
        waiters.delete(check);
        if (err) reject(err);
        else resolve();
      };
      waiters.add(check);
      check();
    });
  await said('ready');
  return { said, stop: () => child.kill('SIGKILL') };
}

/**
 * Starts the x-primary-owner helper (modes: serve | late MS | refuse | incr, text as a string or Buffer)
 * and resolves once it owns PRIMARY. It says "answered" after each answer and "taken" when the requestor
 * has fetched the text (its read is then over).
 */
export const startOwner = (desk, args, text = '') => startHelper(desk, OWNER_HELPER, args, text);

/**
 * Starts a client that holds Alt+Shift+E (`numlock`: only its NumLock variant), and resolves once its
 * grabs are in place; rejects when the server refused one of them.
 */
export const startKeyGrabber = (desk, { numlock = false } = {}) =>
  startHelper(desk, GRAB_HELPER, numlock ? ['numlock'] : [], '');

/** Thread ids of the process's threads named `name`. */
export async function threadsNamed(pid, name) {
  const tids = await readdir(`/proc/${pid}/task`).catch(() => []);
  const named = await Promise.all(
    tids.map(async (tid) => ((await readFile(`/proc/${pid}/task/${tid}/comm`, 'utf8').catch(() => '')).trim() === name ? tid : null)),
  );
  return named.filter(Boolean);
}

/** Thread ids of the process's selection watcher threads. */
export const watcherThreads = (pid) => threadsNamed(pid, WATCHER_THREAD);

/** Resolves once no forced read is running in the app. */
export const forcedReadsDone = (app) =>
  waitUntil(async () => (await threadsNamed(app.child.pid, FORCED_THREAD)).length === 0, 5000, 'forced reads to end');
