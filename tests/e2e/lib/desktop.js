// The whole-app test harness: a private X desktop (Xvfb, a D-Bus session, openbox, optionally xcompmgr),
// a throw-away home, and the real build/orlimo with its trace on standard error. Plain Node, no packages.
//
//   import { startDesktop, probe } from './lib/desktop.js';
//   const desk = await startDesktop();                  // { compositor: true } by default
//   const home = await desk.makeHome();                 // temp HOME/XDG dirs, test URL handler as default browser
//   const app = desk.launch({ home, webDir });          // ORLIMO_TRACE=1, NO_AT_BRIDGE=1, ORLIMO_WEB_DIR=webDir
//   await app.waitFor((l) => l.kind === 'event' && l.name === 'settings');   // a trace line, with a deadline
//   await app.waitFor(probe('loaded', 'card'));         // a fixture page's report (see fixtures/probe.js)
//   const { code } = await app.exited;                  // after quit
//   await desk.stop();                                  // kills everything it started, removes temp dirs
//
// App: `trace` (parsed trace lines, in order), `output` (the other stderr lines), `mark()` (index of the
// next line: pass `{ since }` to waitFor to see only later lines), `waitFor(pred, { since, timeout })`,
// `waitExit(timeout)`, `kill()`. Lines: {t, kind:'command', window, name, args, ok} or
// {t, kind:'event', target, name, payload}.
// Desktop: `call(page, cmd, args)` and `evaluate(page, body)` run work in a probe page of the running
// app at the moment the test chooses (pages of the fixture folder `spine`, or any fixture that loads
// driver-address.js and probe.js), `webDir(fixture, files)`, `makeHome()`,
// `display`, `env` (DISPLAY and the bus), `run(cmd, args, { input, timeout })` for X clients
// (xdotool, xclip, xsel, xwininfo, xprop), `spawnClient(cmd, args)` for long-running ones, `visibleWindows(name)`, `readClipboard(sel)`,
// `setSelection(text, sel)`, `screenshot(name)`, `killApps()` (use in afterEach) into build/screens/, `waitUntil(fn, timeout)` for
// conditions outside the trace (a file written by the URL handler, a window mapped).
// Nothing sleeps to wait: waits end on the awaited line or condition, or fail at their deadline.

import { spawn, execFile } from 'node:child_process';
import http from 'node:http';
import { mkdtemp, mkdir, writeFile, rm, readFile, cp, chmod } from 'node:fs/promises';
import { once } from 'node:events';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
// ORLIMO_TEST_BINARY: another build of the program (the ThreadSanitizer build of `make tsan`).
export const BINARY = process.env.ORLIMO_TEST_BINARY || path.join(ROOT, 'build', 'orlimo');
export const FIXTURES = path.join(ROOT, 'tests', 'e2e', 'fixtures');
export const SCREENS = path.join(ROOT, 'build', 'screens');
const FOLLOWER = path.join(ROOT, 'tests', 'e2e', 'lib', 'follow-browser.mjs');

const DEFAULT_TIMEOUT = 10000;

/** A predicate for the fixture probe's report `kind` from page `page` (any page when omitted). */
export function probe(kind, page) {
  return (l) => {
    const p = probeOf(l);
    return p !== null && p.probe === kind && (page === undefined || p.page === page);
  };
}

/** The probe report carried by a `js_log` trace line, or null. */
export function probeOf(line) {
  if (line.kind !== 'command' || line.name !== 'js_log' || typeof line.args?.msg !== 'string') return null;
  try {
    const p = JSON.parse(line.args.msg);
    return p && typeof p === 'object' && 'probe' in p ? p : null;
  } catch {
    return null;
  }
}

/** A predicate for the trace line of command `name` (optionally from `window`). */
export function commandLine(name, window) {
  return (l) => l.kind === 'command' && l.name === name && (window === undefined || l.window === window);
}

/** A predicate for the trace line of event `name` (optionally to `target`). */
export function eventLine(name, target) {
  return (l) => l.kind === 'event' && l.name === name && (target === undefined || l.target === target);
}

// Every process group the harness started, so that a runner killed mid-test (a time-out, Ctrl-C) still
// takes the desktop down with it instead of leaving Xvfb and orlimo behind.
const live = new Set();
let exitHooked = false;
function hookExit() {
  if (exitHooked) return;
  exitHooked = true;
  process.on('exit', () => {
    for (const c of live) killGroup(c);
  });
  for (const sig of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    process.once(sig, () => {
      for (const c of live) killGroup(c);
      process.exit(128 + ({ SIGHUP: 1, SIGINT: 2, SIGTERM: 15 })[sig]);
    });
  }
}

function track(child, what) {
  hookExit();
  live.add(child);
  child.on('exit', () => live.delete(child));
  child.on('error', (e) => {
    child.failed = `${what}: ${e.message}`;
  });
  return child;
}

function killGroup(child, signal = 'SIGKILL') {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid, signal);
  } catch {
    try {
      child.kill(signal);
    } catch {
      // already gone
    }
  }
}

/** Resolves when fn() gives a truthy value (polled), with that value; rejects at the deadline. */
export async function waitUntil(fn, timeout = DEFAULT_TIMEOUT, what = 'condition') {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

/**
 * Waits until the file at `file` holds what `want` accepts (a text, or a function of the text): settings
 * are written by a writer thread of the app's own, so the file can trail the command's trace line.
 */
export function waitFile(file, want, timeout = DEFAULT_TIMEOUT) {
  const ok = typeof want === 'function' ? want : (t) => t === want;
  return waitUntil(async () => {
    const text = await readFile(file, 'utf8').catch(() => null);
    return text !== null && ok(text) ? text : false;
  }, timeout, `${path.basename(file)} to hold what the test wants`);
}

function readLine(stream) {
  return new Promise((resolve, reject) => {
    let buf = '';
    const onData = (d) => {
      buf += d;
      const i = buf.indexOf('\n');
      if (i >= 0) {
        stream.off('data', onData);
        resolve(buf.slice(0, i).trim());
      }
    };
    stream.setEncoding('utf8');
    stream.on('data', onData);
    stream.on('end', () => reject(new Error('stream ended before a line')));
  });
}

export class App {
  constructor(child) {
    this.child = child;
    this.trace = [];
    this.output = [];
    this.waiters = new Set();
    this.exited = new Promise((resolve) => {
      child.on('exit', (code, signal) => {
        this.exit = { code, signal };
        for (const w of this.waiters) w.check();
        resolve(this.exit);
      });
    });
    let pending = '';
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (d) => {
      pending += d;
      let i;
      while ((i = pending.indexOf('\n')) >= 0) {
        this.#line(pending.slice(0, i));
        pending = pending.slice(i + 1);
      }
    });
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (d) => this.output.push(...d.split('\n').filter(Boolean)));
  }

  #line(text) {
    if (text.startsWith('{"t":')) {
      try {
        this.trace.push(JSON.parse(text));
        for (const w of this.waiters) w.check();
        return;
      } catch {
        // not JSON after all: an ordinary output line
      }
    }
    this.output.push(text);
  }

  mark() {
    return this.trace.length;
  }

  /** The first trace line at index >= since matching pred; rejects at the deadline or at exit. */
  waitFor(pred, { since = 0, timeout = DEFAULT_TIMEOUT } = {}) {
    return new Promise((resolve, reject) => {
      const waiter = {
        check: () => {
          const hit = this.trace.slice(since).find(pred);
          if (hit) return done(() => resolve(hit));
          if (this.exit) done(() => reject(new Error(`orlimo exited (${JSON.stringify(this.exit)}) while waiting\n${this.tail()}`)));
        },
      };
      const timer = setTimeout(
        () => done(() => reject(new Error(`timed out after ${timeout} ms waiting for a trace line\n${this.tail()}`))),
        timeout,
      );
      const done = (fn) => {
        clearTimeout(timer);
        this.waiters.delete(waiter);
        fn();
      };
      this.waiters.add(waiter);
      waiter.check();
    });
  }

  /** All trace lines matching pred (from `since`). */
  lines(pred, since = 0) {
    return this.trace.slice(since).filter(pred);
  }

  tail(n = 15) {
    const t = this.trace.slice(-n).map((l) => JSON.stringify(l).slice(0, 300));
    const o = this.output.slice(-n);
    return `last trace lines:\n  ${t.join('\n  ')}\nlast other output:\n  ${o.join('\n  ')}`;
  }

  async waitExit(timeout = DEFAULT_TIMEOUT) {
    let timer;
    const t = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`orlimo did not exit within ${timeout} ms`)), timeout);
    });
    try {
      return await Promise.race([this.exited, t]);
    } finally {
      clearTimeout(timer);
    }
  }

  async kill() {
    if (this.exit) return this.exit;
    killGroup(this.child, 'SIGTERM');
    try {
      return await this.waitExit(3000);
    } catch {
      killGroup(this.child, 'SIGKILL');
      return this.exited;
    }
  }
}

// The page driver: a loopback HTTP server that the probe pages long-poll for work (fixtures/spine/probe.js).
// A test hands a page a command call or a script and gets its outcome back, at any moment it chooses.
class Driver {
  constructor() {
    this.jobs = new Map(); // page → [job]
    this.pollers = new Map(); // page → [res]
    this.pending = new Map(); // id → { resolve }
    this.next = 1;
    this.server = http.createServer((req, res) => this.#serve(req, res));
  }

  async listen() {
    this.server.listen(0, '127.0.0.1');
    await once(this.server, 'listening');
    this.address = `http://127.0.0.1:${this.server.address().port}`;
  }

  #serve(req, res) {
    const url = new URL(req.url, this.address);
    const page = url.searchParams.get('page');
    const headers = { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'application/json' };
    if (url.pathname === '/next') {
      const queue = this.jobs.get(page);
      if (queue?.length) return res.writeHead(200, headers).end(JSON.stringify(queue.shift()));
      const list = this.pollers.get(page) ?? [];
      this.pollers.set(page, list);
      const entry = { res, headers };
      list.push(entry);
      req.on('close', () => list.splice(list.indexOf(entry) >>> 0, 1));
      return;
    }
    if (url.pathname === '/done' && req.method === 'POST') {
      let body = '';
      req.setEncoding('utf8');
      req.on('data', (d) => (body += d));
      req.on('end', () => {
        res.writeHead(204, headers).end();
        const out = JSON.parse(body);
        this.pending.get(out.id)?.resolve(out);
        this.pending.delete(out.id);
      });
      return;
    }
    res.writeHead(404, headers).end('null');
  }

  send(page, job, timeout) {
    const id = this.next++;
    const full = { id, ...job };
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`page ${page} did not run ${JSON.stringify(job).slice(0, 200)} within ${timeout} ms`));
      }, timeout);
      this.pending.set(id, { resolve: (v) => (clearTimeout(timer), resolve(v)) });
      const poller = this.pollers.get(page)?.shift();
      if (poller) poller.res.writeHead(200, poller.headers).end(JSON.stringify(full));
      else this.jobs.set(page, [...(this.jobs.get(page) ?? []), full]);
    });
  }

  close() {
    for (const list of this.pollers.values()) for (const p of list) p.res.destroy();
    this.server.close();
  }
}

/**
 * Starts Xvfb on a free display (it picks the number itself), a private session bus, openbox and, unless
 * `compositor` is false, xcompmgr. `size` is the screen "WxH". With `attach` ({ display, env }), the
 * harness uses an X server someone else runs (a Wayland compositor's Xwayland, with its window manager)
 * and adds `env` to every client's environment; it still starts its own session bus.
 */
export async function startDesktop({ compositor = true, size = '1280x800', attach = null } = {}) {
  const children = [];
  const temps = [];
  const apps = [];
  const start = (cmd, args, opts = {}) => {
    const c = track(spawn(cmd, args, { detached: true, stdio: ['ignore', 'pipe', 'pipe'], ...opts }), cmd);
    children.push(c);
    return c;
  };

  let display = attach?.display;
  if (!attach) {
    const xvfb = start('Xvfb', ['-displayfd', '3', '-screen', '0', `${size}x24`, '-nolisten', 'tcp', '-noreset'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    display = `:${await readLine(xvfb.stdio[3])}`;
  }

  const bus = start('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await readLine(bus.stdout);

  const env = {
    PATH: process.env.PATH,
    LANG: 'C.UTF-8',
    DISPLAY: display,
    DBUS_SESSION_BUS_ADDRESS: address,
    NO_AT_BRIDGE: '1',
    ...attach?.env,
  };
  const driver = new Driver();
  await driver.listen();

  const desk = {
    display,
    env,
    children,

    /**
     * Calls a command from the probe page `page` of the running app: resolves with
     * { ok: true, value } or { ok: false, error } (the rejection text).
     */
    call(page, cmd, args = {}, { timeout = DEFAULT_TIMEOUT } = {}) {
      return driver.send(page, { cmd, args }, timeout);
    },

    /**
     * Runs `body` (the text of an async function body with `api`, `report` and `PAGE` in scope) in the
     * probe page `page`; resolves with { ok: true, value } or { ok: false, error }.
     */
    evaluate(page, body, { timeout = DEFAULT_TIMEOUT } = {}) {
      return driver.send(page, { js: body }, timeout);
    },

    /** Runs an X client on this display; resolves with { code, stdout, stderr }. */
    run(cmd, args = [], { input, timeout = DEFAULT_TIMEOUT, env: extra } = {}) {
      return new Promise((resolve) => {
        const c = execFile(cmd, args, { env: { ...env, ...extra }, timeout, encoding: 'utf8' }, (err, stdout, stderr) =>
          resolve({ code: err ? (typeof err.code === 'number' ? err.code : 1) : 0, stdout, stderr }),
        );
        if (input !== undefined) c.stdin.end(input);
      });
    },

    /**
     * Starts a long-running client (xmessage, xterm, a bus service …) on this display and bus; stop()
     * kills it. `stdio` 'pipe' gives the test its standard streams.
     */
    spawnClient(cmd, args = [], { env: extra, stdio = 'ignore' } = {}) {
      return start(cmd, args, { env: { ...env, ...extra }, stdio });
    },

    /** Ids of mapped windows whose title matches `name` (a regular expression text). */
    async visibleWindows(name) {
      const r = await desk.run('xdotool', ['search', '--onlyvisible', '--name', name]);
      return r.stdout.split('\n').filter(Boolean);
    },

    /** The text on a selection ("clipboard" or "primary"); null when it has no owner. */
    async readClipboard(selection = 'clipboard') {
      const r = await desk.run('xclip', ['-o', '-selection', selection], { timeout: 3000 });
      return r.code === 0 ? r.stdout : null;
    },

    /** Puts `text` on a selection ("primary" or "clipboard"); xsel serves it in the background. */
    async setSelection(text, selection = 'primary') {
      const flag = selection === 'primary' ? '-p' : '-b';
      await desk.run('xsel', [flag, '-i'], { input: text });
    },

    /** Saves a picture of the whole screen to build/screens/<name>.png and returns its path. */
    async screenshot(name) {
      const file = path.join(SCREENS, `${name}.png`);
      await mkdir(path.dirname(file), { recursive: true });
      await desk.run('import', ['-window', 'root', file]);
      return file;
    },

    waitUntil,

    /**
     * A throw-away HOME with its own XDG directories; its default handler for https and http URLs is a
     * script that appends each URL it gets to `<home>/opened-urls` (and its environment to
     * `<home>/browser-env`). After `home.followLinks(true)` it also loads each URL like a person's
     * browser would, following redirects (a sign-in's start address leads back to the app's loopback
     * listener), and appends what it ended on to `<home>/browser-visits` (`home.visits()`).
     */
    async makeHome() {
      const dir = await mkdtemp(path.join(tmpdir(), 'orlimo-home-'));
      temps.push(dir);
      const config = path.join(dir, '.config');
      const data = path.join(dir, '.local', 'share');
      const apps = path.join(data, 'applications');
      await mkdir(config, { recursive: true });
      await mkdir(apps, { recursive: true });
      const opened = path.join(dir, 'opened-urls');
      const handler = path.join(dir, 'test-browser.sh');
      const follows = path.join(dir, 'browser-follows');
      const visits = path.join(dir, 'browser-visits');
      // It also keeps the environment it was started with, in <home>/browser-env.
      await writeFile(
        handler,
        `#!/bin/sh\nenv > '${path.join(dir, 'browser-env')}'\nprintf '%s\\n' "$1" >> '${opened}'\n` +
          `[ -e '${follows}' ] && exec '${process.execPath}' '${FOLLOWER}' "$1" '${visits}'\nexit 0\n`,
      );
      await chmod(handler, 0o755);
      await writeFile(
        path.join(apps, 'orlimo-test-browser.desktop'),
        `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${handler} %u\n` +
          'MimeType=x-scheme-handler/https;x-scheme-handler/http;\nNoDisplay=true\n',
      );
      const mime =
        '[Default Applications]\nx-scheme-handler/https=orlimo-test-browser.desktop\n' +
        'x-scheme-handler/http=orlimo-test-browser.desktop\n';
      await writeFile(path.join(config, 'mimeapps.list'), mime);
      return {
        dir,
        config,
        data,
        opened,
        settingsFile: path.join(config, 'com.fenwyck.Orlimo', 'settings.json'),
        logDir: path.join(data, 'com.fenwyck.Orlimo', 'logs'),
        autostartFile: path.join(config, 'autostart', 'com.fenwyck.Orlimo.desktop'),
        /** URLs the test browser was asked to open so far. */
        async openedUrls() {
          return (await readFile(opened, 'utf8').catch(() => '')).split('\n').filter(Boolean);
        },
        /** Whether the test browser loads the URLs it is given (following redirects) or only notes them. */
        async followLinks(on) {
          if (on) await writeFile(follows, '');
          else await rm(follows, { force: true });
        },
        /** The pages the test browser loaded: { url, final, status, body } or { url, error }. */
        async visits() {
          const text = await readFile(visits, 'utf8').catch(() => '');
          return text.split('\n').filter(Boolean).map((l) => JSON.parse(l));
        },
      };
    },

    /**
     * Copies the fixture folder tests/e2e/fixtures/<name> to a temp folder, adds `files`
     * ({ 'scenario.js': '…' }) and returns its path, for ORLIMO_WEB_DIR.
     */
    async webDir(name, files = {}) {
      const dir = await mkdtemp(path.join(tmpdir(), 'orlimo-web-'));
      temps.push(dir);
      await cp(path.join(FIXTURES, name), dir, { recursive: true });
      await writeFile(path.join(dir, 'driver-address.js'), `const DRIVER = ${JSON.stringify(driver.address)};\n`);
      for (const [file, text] of Object.entries(files)) await writeFile(path.join(dir, file), text);
      return dir;
    },

    /** Starts build/orlimo (or `binary`) with the trace on; `env` adds to or overrides its environment. */
    launch({ home, webDir, env: extra = {}, args = [], binary = BINARY } = {}) {
      if (!home) throw new Error('launch needs a home from makeHome()');
      const childEnv = {
        ...env,
        HOME: home.dir,
        XDG_CONFIG_HOME: home.config,
        XDG_DATA_HOME: home.data,
        XDG_CACHE_HOME: path.join(home.dir, '.cache'),
        ORLIMO_TRACE: '1',
        ...(webDir ? { ORLIMO_WEB_DIR: webDir } : {}),
        ...extra,
      };
      for (const [k, v] of Object.entries(childEnv)) if (v === undefined) delete childEnv[k];
      const child = track(spawn(binary, args, { detached: true, env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] }), 'orlimo');
      children.push(child);
      const app = new App(child);
      apps.push(app);
      return app;
    },

    /** Ends every app launched so far (for afterEach: a failed test leaves none running). */
    async killApps() {
      await Promise.all(apps.splice(0).map((a) => a.kill()));
    },

    /** Kills everything this desktop started, newest first, and removes its temp folders. */
    async stop() {
      driver.close();
      for (const c of [...children].reverse()) {
        if (c.exitCode === null && c.signalCode === null) {
          killGroup(c, 'SIGKILL');
          await once(c, 'exit').catch(() => {});
        }
      }
      await Promise.all(temps.map((d) => rm(d, { recursive: true, force: true })));
    },
  };

  if (attach) return desk;
  try {
    start('openbox', ['--sm-disable'], { env: { ...env, HOME: tmpdir() }, stdio: 'ignore' });
    // openbox is managing once it has set the root window's supporting-WM property.
    await waitUntil(
      async () => (await desk.run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'])).stdout.includes('window id'),
      10000,
      'openbox',
    );
    if (compositor) start('xcompmgr', [], { env, stdio: 'ignore' });
  } catch (e) {
    await desk.stop();
    throw e;
  }
  return desk;
}
