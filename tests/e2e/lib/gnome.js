// A headless GNOME Shell on Wayland (with Xwayland) for the whole-app tests, with Orlimo's companion
// enabled, run as a throw-away user: the shell and everything in its session run as that user, on its
// own session bus.
//
//   const gnome = await startGnome();        // null, with gnome.skip set, when this machine cannot run it
//   await startGnome({ enabled: false });    // the companion installed but off (no pointer input then)
//   await gnome.input('goto 200 222');       // keyboard and pointer (lib/gnome_input.py)
//   const app = gnome.launch();              // build/orlimo in the session, trace on
//   gnome.run(cmd, args), gnome.spawn(cmd, args)   // clients of the session (Wayland and X)
//   await gnome.stop();
//
// Traps met on the way, each handled below: the shell aborts without a system bus (a private one stands
// in); it starts in the overview, which holds the focus; the seat has no keyboard until one key is sent
// through RemoteDesktop, and without it no client gets the focus and none can own a selection (the
// input helper keeps that session for the whole run: the seat loses its keyboard when it ends); the
// extension must be enabled before the shell starts; Xwayland needs /tmp/.X11-unix to be mode 1777.

import { spawn, execFile, execFileSync } from 'node:child_process';
import { mkdtemp, mkdir, cp, readFile, readdir, rm, chmod, access, writeFile } from 'node:fs/promises';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { App, ROOT, BINARY, waitUntil } from './desktop.js';

/** The lines a helper process prints, as they come: `next(timeout)` resolves with the next one, or null. */
export function lineReader(stream) {
  const lines = [];
  const waiting = [];
  let buf = '';
  stream.setEncoding('utf8');
  stream.on('data', (d) => {
    buf += d;
    let i;
    while ((i = buf.indexOf('\n')) >= 0) {
      const line = buf.slice(0, i);
      buf = buf.slice(i + 1);
      if (waiting.length) waiting.shift()(line);
      else lines.push(line);
    }
  });
  return {
    next: (timeout) =>
      lines.length
        ? Promise.resolve(lines.shift())
        : new Promise((resolve) => {
            const take = (line) => {
              clearTimeout(timer);
              resolve(line);
            };
            const timer = setTimeout(() => {
              waiting.splice(waiting.indexOf(take) >>> 0, 1);
              resolve(null);
            }, timeout);
            waiting.push(take);
          }),
  };
}

export const USER = 'orlimo-gnome';
const LIB = path.join(ROOT, 'tests', 'e2e', 'lib');
const EXTENSIONS = path.join(ROOT, 'build', 'gnome-shell');
const SHELL_PATH = '/org/gnome/Shell';
const PATHS = '/usr/local/bin:/usr/bin:/bin';

/** Why this machine cannot run the rig, or null. */
export function gnomeSkipReason() {
  if (process.getuid() !== 0) return 'the GNOME rig runs a throw-away user and needs root';
  if (!existsSync('/usr/bin/gnome-shell')) return 'gnome-shell is not installed (tools/install-deps.sh)';
  return null;
}

/** The companion's build for the installed shell, from `gnome-shell --version`. */
export function shellVersion() {
  return execFileSync('gnome-shell', ['--version'], { encoding: 'utf8' }).match(/(\d+)\.(\S+)/)[0];
}

function uuidFor(version) {
  return Number.parseInt(version, 10) < 45 ? 'orlimo-legacy@fenwyck.com' : 'orlimo@fenwyck.com';
}

function ensureUser() {
  try {
    execFileSync('id', ['-u', USER], { stdio: 'ignore' });
  } catch {
    execFileSync('useradd', ['--system', '--no-create-home', '--home-dir', '/nonexistent', '--shell', '/usr/sbin/nologin', USER]);
  }
}

// Processes of the throw-away user that belong to this run: their environment names this run's
// runtime folder. Some leave the process group (bus-activated services), so the group alone misses them.
function runProcesses(runtime) {
  const uid = Number(execFileSync('id', ['-u', USER], { encoding: 'utf8' }));
  const mine = [];
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      if (Number(status.match(/^Uid:\s+(\d+)/m)?.[1]) !== uid) continue;
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`XDG_RUNTIME_DIR=${runtime}`)) mine.push(Number(pid));
    } catch {
      // gone meanwhile
    }
  }
  return mine;
}

/**
 * Starts the shell and waits until the companion is enabled in it (or, with `enabled` false, known to it
 * and off); ~2 s on an idle machine. The input helper finds the pointer through the companion: with it
 * off, only keys work.
 */
export async function startGnome({ enabled = true } = {}) {
  ensureUser();
  // Xwayland refuses a socket folder it cannot share; the shell would create it with the wrong mode.
  await mkdir('/tmp/.X11-unix', { recursive: true });
  await chmod('/tmp/.X11-unix', 0o1777);

  const version = shellVersion();
  const uuid = uuidFor(version);
  const dir = await mkdtemp('/tmp/orlimo-gnome-');
  const home = path.join(dir, 'home');
  const runtime = path.join(dir, 'run');
  const share = path.join(dir, 'share');
  await mkdir(runtime, { mode: 0o700 });
  // Not a first run: no welcome window over the text the tests select.
  await mkdir(path.join(home, '.config', 'com.fenwyck.Orlimo'), { recursive: true });
  await writeFile(path.join(home, '.config', 'com.fenwyck.Orlimo', 'settings.json'), '{}');
  await mkdir(path.join(share, 'gnome-shell', 'extensions'), { recursive: true });
  await cp(path.join(EXTENSIONS, uuid), path.join(share, 'gnome-shell', 'extensions', uuid), { recursive: true });
  execFileSync('chown', ['-R', `${USER}:`, dir]);
  await chmod(dir, 0o755);

  const base = {
    PATH: PATHS,
    LANG: 'C.UTF-8',
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_DIRS: `${share}:/usr/local/share:/usr/share`,
    NO_AT_BRIDGE: '1',
  };
  const children = [];
  // setpriv changes user and execs, with no process of its own in between: a child's pid is the
  // program's, which the watcher's ping needs.
  const asUser = (env, cmd, args) => [
    '--reuid', USER, '--regid', USER, '--init-groups', '--', 'env', '-i',
    ...Object.entries(env).map(([k, v]) => `${k}=${v}`), cmd, ...args,
  ];
  const spawnAs = (env, cmd, args, stdio = ['ignore', 'pipe', 'pipe']) => {
    const c = spawn('setpriv', asUser(env, cmd, args), { detached: true, stdio });
    children.push(c);
    return c;
  };

  const shell = spawnAs(base, 'dbus-run-session', ['--', 'bash', path.join(LIB, 'gnome-session.sh'), dir, uuid, ...(enabled ? [] : ['off'])]);
  let log = '';
  shell.stdout.setEncoding('utf8').on('data', (d) => (log += d));
  shell.stderr.setEncoding('utf8').on('data', (d) => (log += d));
  const tail = () => log.split('\n').slice(-20).join('\n');

  const stop = async () => {
    for (const c of children) {
      try {
        process.kill(-c.pid, 'SIGKILL');
      } catch {
        // gone
      }
    }
    for (const pid of runProcesses(runtime)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // gone
      }
    }
    // A killed shell leaves Xwayland's lock files and sockets (its display and the one after it).
    const display = Number(log.match(/Using public X11 display :(\d+)/)?.[1]);
    if (Number.isInteger(display)) {
      for (const n of [display, display + 1]) {
        await rm(`/tmp/.X${n}-lock`, { force: true });
        await rm(`/tmp/.X11-unix/X${n}`, { force: true });
      }
    }
    await rm(dir, { recursive: true, force: true });
  };
  // A runner stopped mid-test (a time-out, Ctrl-C) still takes the session down.
  const killRun = () => {
    for (const pid of runProcesses(runtime)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // gone
      }
    }
  };
  process.once('exit', killRun);
  for (const sig of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    process.once(sig, () => {
      killRun();
      process.exit(128 + { SIGHUP: 1, SIGINT: 2, SIGTERM: 15 }[sig]);
    });
  }

  try {
    const envText = await waitUntil(() => readFile(path.join(dir, 'env'), 'utf8').catch(() => null), 30000, 'the session bus');
    const sessionEnv = Object.fromEntries(envText.trim().split('\n').map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)]));
    const env = { ...base, DBUS_SESSION_BUS_ADDRESS: sessionEnv.DBUS_SESSION_BUS_ADDRESS, WAYLAND_DISPLAY: 'wayland-0' };

    const run = (cmd, args = [], { input, timeout = 10000, env: extra = {} } = {}) =>
      new Promise((resolve) => {
        const c = execFile('setpriv', asUser({ ...env, ...extra }, cmd, args), { timeout, encoding: 'utf8' }, (err, stdout, stderr) =>
          resolve({ code: err ? (typeof err.code === 'number' ? err.code : 1) : 0, stdout, stderr }),
        );
        if (input !== undefined) c.stdin.end(input);
      });
    // wl-copy leaves a process behind that serves the text and keeps the streams it was given: none here,
    // so its exit is the answer. `null` clears the primary selection. Resolves with the exit status.
    // A wl-copy that never gets the keyboard focus waits for it: given up after a few seconds (null).
    const copyPrimary = (text) =>
      new Promise((resolve) => {
        const args = text === null ? ['--primary', '--clear'] : ['--primary', '--', text];
        const c = spawn('setpriv', asUser(env, 'wl-copy', args), { stdio: 'ignore' });
        const timer = setTimeout(() => {
          c.kill('SIGKILL');
          resolve(null);
        }, 3000);
        c.on('exit', (code) => {
          clearTimeout(timer);
          resolve(code);
        });
      });
    const gdbus = (dest, objectPath, method, ...args) =>
      run('gdbus', ['call', '--session', '--dest', dest, '--object-path', objectPath, '--method', method, ...args]);

    // Ready: the shell answers for the companion and has it enabled (state 1), or loaded and off
    // (2: disabled, 6: initialized, never enabled).
    const ready = enabled ? /'state': <1\.0>/ : /'state': <[26]\.0>/;
    await waitUntil(
      async () => ready.test((await gdbus('org.gnome.Shell', SHELL_PATH, 'org.gnome.Shell.Extensions.GetExtensionInfo', uuid)).stdout),
      90000,
      `GNOME Shell with ${uuid} ${enabled ? 'enabled' : 'loaded and off'}\n${tail()}`,
    );
    const display = await waitUntil(() => log.match(/Using public X11 display (:\d+)/)?.[1], 10000, 'the Xwayland display');
    const auth = (await readdir(runtime)).find((f) => f.startsWith('.mutter-Xwaylandauth.'));
    Object.assign(env, { DISPLAY: display, ...(auth ? { XAUTHORITY: path.join(runtime, auth) } : {}) });
    // The shell shows the overview at the end of its start-up animation, which may come after a first
    // "hide" on a busy machine: hidden until it stays hidden.
    const overview = async () =>
      (await gdbus('org.gnome.Shell', SHELL_PATH, 'org.freedesktop.DBus.Properties.Get', 'org.gnome.Shell', 'OverviewActive')).stdout;
    let hiddenFor = 0;
    await waitUntil(
      async () => {
        if (/true/.test(await overview())) {
          hiddenFor = 0;
          await gdbus('org.gnome.Shell', SHELL_PATH, 'org.freedesktop.DBus.Properties.Set', 'org.gnome.Shell', 'OverviewActive', '<false>');
          return false;
        }
        return ++hiddenFor >= 20;
      },
      60000,
      'the overview to stay hidden',
    );

    const inputProc = spawnAs(env, 'python3', [path.join(LIB, 'gnome_input.py')], ['pipe', 'pipe', 'pipe']);
    const answers = lineReader(inputProc.stdout);
    let inputErr = '';
    inputProc.stderr.setEncoding('utf8').on('data', (d) => (inputErr += d));
    const input = async (command) => {
      inputProc.stdin.write(`${command}\n`);
      const line = await answers.next(10000);
      if (line === null) throw new Error(`input helper: no answer to "${command}"\n${inputErr}`);
      if (!line.startsWith('ok')) throw new Error(`input helper: ${line}`);
      return line.split(' ').slice(1).map(Number);
    };
    // One key makes the seat a keyboard, and with it the focus; the shell adds the device a moment
    // later. wl-copy needs both to set a selection: it says "This seat has no keyboard" until then.
    await input('key 42');
    await waitUntil(async () => (await copyPrimary(null)) === 0, 20000, 'a keyboard on the seat');

    return {
      version,
      uuid,
      env,
      dir,
      run,
      gdbus,
      copyPrimary,
      input,
      log: () => log,

      /** A long-running client of the session, as the throw-away user; killed by stop(). */
      spawn(cmd, args = [], { env: extra = {} } = {}) {
        return spawnAs({ ...env, ...extra }, cmd, args);
      },

      /** build/orlimo in the session, with the trace on; not a first run. */
      launch({ env: extra = {} } = {}) {
        const child = spawnAs({ ...env, ORLIMO_TRACE: '1', ...extra }, BINARY, []);
        return new App(child);
      },

      /**
       * A drag with button 1 from (x1, y) to (x2, y), through a point between. `sees(x, y)` resolves true
       * once the window under the drag has received a motion to (x, y), false after a while: the press waits
       * for it. A window that has just appeared gets no pointer events for a moment (the compositor is
       * still bringing it in), and Xwayland places the first press after the pointer jumps into an X
       * window where the pointer last moved over X, not where it is: a real pointer has moved many times
       * by then; this one moves until the window has seen it.
       */
      async drag(x1, x2, y, sees = async () => true) {
        for (let i = 0; ; i++) {
          await input(`goto ${x1 + 1} ${y}`);
          await input(`goto ${x1} ${y}`);
          if (await sees(x1, y)) break;
          if (i === 20) throw new Error(`the window never saw the pointer at (${x1}, ${y})`);
        }
        await input('button down');
        await input(`goto ${Math.round((x1 + x2) / 2)} ${y}`);
        await input(`goto ${x2} ${y}`);
        await input('button up');
      },

      /** The companion's state number in the shell (1: enabled). */
      async extensionState() {
        const r = await gdbus('org.gnome.Shell', SHELL_PATH, 'org.gnome.Shell.Extensions.GetExtensionInfo', uuid);
        return Number(r.stdout.match(/'state': <([\d.]+)>/)?.[1] ?? 0);
      },

      stop,
    };
  } catch (e) {
    await stop();
    throw e;
  }
}

/** Resolves once `file` exists (or rejects at the deadline). */
export const fileExists = (file, timeout) => waitUntil(() => access(file).then(() => true, () => false), timeout, file);
