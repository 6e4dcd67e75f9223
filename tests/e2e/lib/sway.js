// A headless sway with Xwayland for the Wayland end-to-end tests: the real compositor, its X window
// manager and its Xwayland, with the app and the X clients on that X server and Wayland clients (foot,
// wl-copy) beside them.
//
//   const sway = await startSway();            // { display, env, desk, input(...), swaymsg(...), screenshot(name), stop() }
//   const app = sway.desk.launch({ home, webDir });   // the usual harness (desktop.js), on Xwayland
//   await sway.input('move', 100, 200, 'down', 'move', 300, 200, 'up');   // the virtual pointer and keyboard
//
// sway refuses to run as root, so it runs as a throwaway system user with a private XDG_RUNTIME_DIR under
// its own session bus; the clients the tests start run as root and reach Xwayland through
// `xhost +SI:localuser:root`. The X socket folder must exist (mode 1777) before Xwayland starts.
import { spawn, execFile } from 'node:child_process';
import { mkdtemp, mkdir, writeFile, rm, chmod, chown } from 'node:fs/promises';
import { once } from 'node:events';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { SCREENS, startDesktop, waitUntil } from './desktop.js';
import { stopGroup, waitEnvFile } from './compositor.js';
import { INPUT_HELPER, startInput } from './wl-input.js';

export const SWAY_USER = 'orlimo-sway';

function run(cmd, args, { env, input, timeout = 10000 } = {}) {
  return new Promise((resolve) => {
    const c = execFile(cmd, args, { env, timeout, encoding: 'utf8' }, (err, stdout, stderr) =>
      resolve({ code: err ? (typeof err.code === 'number' ? err.code : 1) : 0, stdout, stderr }),
    );
    if (input !== undefined) c.stdin.end(input);
  });
}

async function swayUser() {
  if ((await run('id', ['-u', SWAY_USER])).code !== 0) {
    const r = await run('useradd', ['--system', '--no-create-home', '--shell', '/usr/sbin/nologin', SWAY_USER]);
    // Another run may have made it in the meantime.
    if (r.code !== 0 && (await run('id', ['-u', SWAY_USER])).code !== 0) throw new Error(`useradd failed: ${r.stderr}`);
  }
  const uid = Number((await run('id', ['-u', SWAY_USER])).stdout.trim());
  const gid = Number((await run('id', ['-g', SWAY_USER])).stdout.trim());
  return { uid, gid };
}

/** Whether this machine can run the rig: root, sway, Xwayland and the input helper. */
export async function swayAvailable() {
  if (process.getuid?.() !== 0) return false;
  for (const cmd of ['sway', 'Xwayland', 'xhost', 'grim']) if ((await run('which', [cmd])).code !== 0) return false;
  return (await run(INPUT_HELPER, ['--extent', 'x'])).stderr.includes('bad extent');
}

/**
 * Starts sway (headless, pixman renderer, one 1280x800 output at 0,0, Xwayland started at once) and a
 * desktop harness on its Xwayland with a session bus of its own. Resolves once Xwayland lets root in.
 */
export async function startSway({ size = '1280x800' } = {}) {
  const [w, h] = size.split('x').map(Number);
  const { uid, gid } = await swayUser();
  const dir = await mkdtemp(path.join(tmpdir(), 'orlimo-sway-'));
  const runtime = path.join(dir, 'run');
  const home = path.join(dir, 'home');
  const rootRuntime = path.join(dir, 'root-run');
  await mkdir(runtime, { mode: 0o700 });
  await mkdir(home);
  await mkdir(rootRuntime, { mode: 0o700 });
  await chmod(dir, 0o755);
  await chown(runtime, uid, gid);
  await chown(home, uid, gid);
  await mkdir('/tmp/.X11-unix', { recursive: true });
  await chmod('/tmp/.X11-unix', 0o1777);
  const envFile = path.join(home, 'env');
  const config = path.join(dir, 'config');
  await writeFile(
    config,
    'xwayland force\n' +
      `output HEADLESS-1 resolution ${w}x${h} position 0 0\n` +
      // No borders or title bars: a window's content starts where sway puts the window.
      'default_border none\ndefault_floating_border none\n' +
      // sway 1.7 crashes when a virtual keyboard of a keyboard group goes away.
      'seat * keyboard_grouping none\n' +
      `exec env > ${envFile}\n`,
  );
  await chmod(config, 0o644);

  const log = [];
  const child = spawn(
    'runuser',
    ['-u', SWAY_USER, '--', 'env', '-i', `PATH=${process.env.PATH}`, `HOME=${home}`, `XDG_RUNTIME_DIR=${runtime}`,
      'WLR_BACKENDS=headless', 'WLR_RENDERER=pixman', 'WLR_LIBINPUT_NO_DEVICES=1', 'LANG=C.UTF-8',
      'dbus-run-session', '--', 'sway', '-c', config],
    { detached: true, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  for (const s of [child.stdout, child.stderr]) s.on('data', (d) => log.push(String(d)));
  const exited = once(child, 'exit');
  // The whole group: runuser, the session bus, sway and Xwayland (which outlives sway for a moment and
  // would otherwise keep writing into the folder being removed).
  const stopSway = () => stopGroup(child, exited, 'sway');

  let desk;
  let vars;
  try {
    vars = await waitEnvFile({ child, log, envFile, ready: (v) => v.WAYLAND_DISPLAY && v.DISPLAY && v.SWAYSOCK, timeout: 20000, what: 'sway' });
    const wayland = path.join(runtime, vars.WAYLAND_DISPLAY);
    // Xwayland comes up a moment after sway: xhost fails until it does.
    await waitUntil(async () => (await run('runuser', ['-u', SWAY_USER, '--', 'env', `DISPLAY=${vars.DISPLAY}`, 'xhost', '+SI:localuser:root'])).code === 0,
      20000, 'Xwayland to let root in');
    desk = await startDesktop({
      attach: { display: vars.DISPLAY, env: { WAYLAND_DISPLAY: wayland, XDG_RUNTIME_DIR: rootRuntime, SWAYSOCK: vars.SWAYSOCK } },
    });
  } catch (e) {
    await stopSway();
    await rm(dir, { recursive: true, force: true });
    throw e;
  }

  const seat = startInput(desk.env, w, h);

  const sway = {
    display: vars.DISPLAY,
    desk,
    env: desk.env,
    log,
    /** Runs swaymsg with `args`; resolves with its parsed JSON answer (or text). */
    async swaymsg(...args) {
      const r = await run('swaymsg', ['-r', ...args.map(String)], { env: desk.env });
      try {
        return JSON.parse(r.stdout);
      } catch {
        return r.stdout;
      }
    },
    /** The window with the keyboard focus, from sway's tree: { name, app_id, shell, rect }. */
    async focused() {
      const tree = await sway.swaymsg('-t', 'get_tree');
      const walk = (n) => (n.focused ? n : [...(n.nodes ?? []), ...(n.floating_nodes ?? [])].map(walk).find(Boolean));
      return walk(tree) ?? null;
    },
    /** Drives the seat with the wl-input helper: `move X Y`, `down`, `up`, `key COMBO`, `type TEXT`, `sleep MS`. */
    input(...steps) {
      return seat.input(...steps);
    },
    /** Saves the whole output to build/screens/<name>.png with grim. */
    async screenshot(name) {
      const file = path.join(SCREENS, `${name}.png`);
      await mkdir(path.dirname(file), { recursive: true });
      await run('grim', [file], { env: desk.env });
      return file;
    },
    async stop() {
      seat.stop();
      await desk.stop();
      await stopSway();
      await rm(dir, { recursive: true, force: true });
    },
  };
  return sway;
}
