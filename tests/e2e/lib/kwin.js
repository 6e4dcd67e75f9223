// A headless KWin (KDE Plasma's compositor) with Xwayland for the Wayland end-to-end tests: the app and the
// X clients on its X server, Wayland clients (the GTK text window) beside them, driven through KWin's fake
// input device.
//
//   const kwin = await startKwin();   // { desk, input(...), windows(), focused(), stop() }
//
// KWin runs as root. Debian gives kwin_wayland a file capability (cap_sys_resource) that a container's
// bounding set may lack, and then the kernel refuses to run it at all; a copy without the capability runs.
// KWIN_WAYLAND_NO_PERMISSION_CHECKS lets the input helper have the fake input device, which KWin otherwise
// offers only to the programs its desktop files name. Windows are maximized where they open, and told
// apart through a KWin script (windows()).
import { spawn, execFile } from 'node:child_process';
import { copyFile, mkdtemp, mkdir, rm, writeFile, chmod } from 'node:fs/promises';
import { once } from 'node:events';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startDesktop, waitUntil } from './desktop.js';
import { stopGroup, waitEnvFile } from './compositor.js';
import { INPUT_HELPER, startInput } from './wl-input.js';

const KWIN = '/usr/bin/kwin_wayland';

function run(cmd, args, { env, timeout = 10000 } = {}) {
  return new Promise((resolve) => {
    execFile(cmd, args, { env, timeout, encoding: 'utf8' }, (err, stdout, stderr) =>
      resolve({ code: err ? (typeof err.code === 'number' ? err.code : 1) : 0, stdout, stderr }));
  });
}

/** Whether this machine can run the rig: root, KWin, Xwayland, dbus-send and the input helper. */
export async function kwinAvailable() {
  if (process.getuid?.() !== 0) return false;
  for (const cmd of ['kwin_wayland', 'Xwayland', 'dbus-send']) if ((await run('which', [cmd])).code !== 0) return false;
  return (await run(INPUT_HELPER, ['--extent', 'x'])).stderr.includes('bad extent');
}

/**
 * Starts KWin (virtual backend, one WxH output at 0,0, Xwayland at once) under its own session bus, and a
 * desktop harness on its Xwayland. Resolves once Xwayland is up.
 */
export async function startKwin({ size = '1280x800' } = {}) {
  const [w, h] = size.split('x').map(Number);
  const dir = await mkdtemp(path.join(tmpdir(), 'orlimo-kwin-'));
  const runtime = path.join(dir, 'run');
  const config = path.join(dir, 'config');
  await mkdir(runtime, { mode: 0o700 });
  await mkdir(config);
  await writeFile(path.join(config, 'kwinrc'),
    '[Windows]\nPlacement=Maximizing\nBorderlessMaximizedWindows=true\nFocusStealingPreventionLevel=0\n');
  const kwin = path.join(dir, 'kwin_wayland');
  await copyFile(KWIN, kwin);
  // KWin starts the command once its Wayland and X displays are up; its environment names both.
  const envFile = path.join(dir, 'env');
  const hello = path.join(dir, 'hello.sh');
  await writeFile(hello, `#!/bin/sh\nenv > '${envFile}.part' && mv '${envFile}.part' '${envFile}'\n`);
  await chmod(hello, 0o755);

  const log = [];
  const child = spawn('dbus-run-session', ['--', kwin, '--virtual', '--xwayland', '--width', String(w), '--height', String(h),
    '--no-lockscreen', '--no-global-shortcuts', '--no-kactivities', hello],
  {
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: {
      PATH: process.env.PATH, HOME: dir, XDG_RUNTIME_DIR: runtime, XDG_CONFIG_HOME: config, LANG: 'C.UTF-8',
      KWIN_WAYLAND_NO_PERMISSION_CHECKS: '1',
      // The software painter: OpenGL through llvmpipe would spend the cores the tests need.
      KWIN_COMPOSE: 'Q',
    },
  });
  for (const s of [child.stdout, child.stderr]) s.on('data', (d) => log.push(String(d)));
  const exited = once(child, 'exit');
  // The whole group (the session bus, KWin and its Xwayland), before the folder they write into goes.
  const stopKwin = () => stopGroup(child, exited, 'KWin');

  let desk;
  let vars;
  try {
    vars = await waitEnvFile({ child, log, envFile, ready: (v) => v.DISPLAY && v.WAYLAND_DISPLAY && v.DBUS_SESSION_BUS_ADDRESS, timeout: 30000, what: 'KWin' });
    desk = await startDesktop({
      attach: { display: vars.DISPLAY, env: { WAYLAND_DISPLAY: path.join(runtime, vars.WAYLAND_DISPLAY), XDG_RUNTIME_DIR: runtime } },
    });
  } catch (e) {
    await stopKwin();
    await rm(dir, { recursive: true, force: true });
    throw e;
  }

  const seat = startInput(desk.env, w, h);
  // KWin's own bus, where its scripting interface is.
  const kwinBus = { PATH: process.env.PATH, DBUS_SESSION_BUS_ADDRESS: vars.DBUS_SESSION_BUS_ADDRESS };
  const dbus = (method, ...args) => run('dbus-send', ['--session', '--print-reply', '--dest=org.kde.KWin', '/Scripting',
    `org.kde.kwin.Scripting.${method}`, ...args], { env: kwinBus });
  let queries = 0;

  return {
    desk,
    env: desk.env,
    log,
    /** Drives the seat with the wl-input helper: `move X Y`, `down`, `up`, `key COMBO`, `type TEXT`, `sleep MS`. */
    input: (...steps) => seat.input(...steps),
    /** KWin's windows: [{ caption, x, y, w, h, active }], through a script that prints them to KWin's log. */
    async windows() {
      const name = `orlimo-query-${++queries}`;
      const marker = `${name}:`;
      const file = path.join(dir, `${name}.js`);
      await writeFile(file, `print(${JSON.stringify(marker)} + JSON.stringify(workspace.clientList().map((c) => ({
        caption: c.caption, x: c.frameGeometry.x, y: c.frameGeometry.y, w: c.frameGeometry.width,
        h: c.frameGeometry.height, active: c === workspace.activeClient }))));\n`);
      const from = log.length;
      await dbus('loadScript', `string:${file}`, `string:${name}`);
      await dbus('start');
      const line = await waitUntil(() => log.slice(from).join('').split('\n').find((l) => l.includes(marker)), 5000, 'the KWin script');
      await dbus('unloadScript', `string:${name}`);
      return JSON.parse(line.slice(line.indexOf(marker) + marker.length));
    },
    /** The window with the keyboard focus, or null. */
    async focused() {
      return (await this.windows()).find((c) => c.active) ?? null;
    },
    async stop() {
      seat.stop();
      await desk.stop();
      await stopKwin();
      await rm(dir, { recursive: true, force: true });
    },
  };
}
