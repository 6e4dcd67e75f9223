// What the headless compositor rigs (sway, mutter, KWin) share: the environment file their start-up
// command writes once the displays are up, and the end of the whole process group.
import { readFile } from 'node:fs/promises';
import { waitUntil } from './desktop.js';

/** The variables of `envFile` once `ready(vars)` holds; rejects when `child` exits first or at the deadline. */
export function waitEnvFile({ child, log, envFile, ready, timeout, what }) {
  return waitUntil(async () => {
    if (child.exitCode !== null) throw new Error(`${what} exited: ${log.join('').slice(-2000)}`);
    const text = await readFile(envFile, 'utf8').catch(() => '');
    const v = Object.fromEntries(text.split('\n').filter((l) => l.includes('=')).map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)]));
    return ready(v) ? v : null;
  }, timeout, `${what} to start`);
}

/**
 * Ends `child`'s whole process group (the session bus, the compositor and its Xwayland, which outlives
 * it for a moment and would otherwise keep writing into a folder being removed) and waits until it is gone.
 */
export async function stopGroup(child, exited, what) {
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    // already gone
  }
  await exited.catch(() => {});
  await waitUntil(() => {
    try {
      process.kill(-child.pid, 0);
      return false;
    } catch {
      return true;
    }
  }, 5000, `${what} and Xwayland to end`).catch(() => {});
}
