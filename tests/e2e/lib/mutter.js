// A headless mutter (GNOME's compositor) with its Xwayland, for the Wayland end-to-end tests: the app and
// the X clients on its X server, Wayland clients (wl-copy) beside them. mutter runs as root; it has no
// virtual input protocol, so X clients are driven with xdotool as on Xvfb.
//
//   const mutter = await startMutter();   // { desk, stop() }
import { spawn, execFile } from 'node:child_process';
import { mkdtemp, rm, chmod } from 'node:fs/promises';
import { once } from 'node:events';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startDesktop } from './desktop.js';
import { stopGroup, waitEnvFile } from './compositor.js';

export async function mutterAvailable() {
  return new Promise((resolve) => execFile('which', ['mutter', 'Xwayland'], (err) => resolve(!err)));
}

/** Starts mutter headless with one virtual monitor and a desktop harness on its Xwayland. */
export async function startMutter({ size = '1280x800' } = {}) {
  const dir = await mkdtemp(path.join(tmpdir(), 'orlimo-mutter-'));
  await chmod(dir, 0o700);
  const envFile = path.join(dir, 'env');
  const log = [];
  // mutter starts the command after `--` once its Wayland and X displays are up.
  const child = spawn('dbus-run-session', ['--', 'mutter', '--wayland', '--headless', '--virtual-monitor', size, '--',
    'sh', '-c', `env > '${envFile}.part' && mv '${envFile}.part' '${envFile}' && exec sleep 100000`],
  { detached: true, stdio: ['ignore', 'pipe', 'pipe'], env: { PATH: process.env.PATH, HOME: dir, XDG_RUNTIME_DIR: dir, LANG: 'C.UTF-8' } });
  for (const s of [child.stdout, child.stderr]) s.on('data', (d) => log.push(String(d)));
  const exited = once(child, 'exit');
  // The whole group, Xwayland included, before the folder it writes into is removed.
  const stopMutter = () => stopGroup(child, exited, 'mutter');
  let desk;
  try {
    const vars = await waitEnvFile({ child, log, envFile, ready: (v) => v.DISPLAY && v.WAYLAND_DISPLAY, timeout: 30000, what: 'mutter' });
    desk = await startDesktop({
      attach: {
        display: vars.DISPLAY,
        env: { WAYLAND_DISPLAY: path.join(dir, vars.WAYLAND_DISPLAY), XDG_RUNTIME_DIR: dir, ...(vars.XAUTHORITY ? { XAUTHORITY: vars.XAUTHORITY } : {}) },
      },
    });
  } catch (e) {
    await stopMutter();
    await rm(dir, { recursive: true, force: true });
    throw e;
  }
  return {
    desk,
    log,
    async stop() {
      await desk.stop();
      await stopMutter();
      await rm(dir, { recursive: true, force: true });
    },
  };
}
