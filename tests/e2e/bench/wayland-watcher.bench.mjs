// The Wayland selection watcher under a headless sway (prints figures, asserts nothing): from a Wayland
// app's primary selection (set by wl-copy, which has set it when its first process exits) to the pill placed and
// shown (`place_card` for the card window, its trace line read here), median of 20 selections. The
// watcher's settle time is part of the whole; the figure after it is what the program adds once the
// selection has settled: the read, the X owner check, the pointer probe, the page and the placement.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { commandLine } from '../lib/desktop.js';
import { startSway, swayAvailable } from '../lib/sway.js';

const ROUNDS = 20;
// The watcher's settle time (kWaylandSettleMs).
const SETTLE_MS = 350;
const isPlace = commandLine('place_card', 'card');

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

if (!(await swayAvailable())) {
  console.log('wayland watcher: skipped (needs root, sway, Xwayland, xhost, grim and build/wl-input)');
} else {
  const sway = await startSway();
  try {
    const desk = sway.desk;
    const home = await desk.makeHome();
    await mkdir(path.dirname(home.settingsFile), { recursive: true });
    await writeFile(home.settingsFile, '{}');
    const app = desk.launch({ home, env: { TZ: 'UTC' } });
    await app.waitFor(commandLine('get_settings', 'card'), { timeout: 30000 });
    await sway.input('move', 640, 400);

    const whole = [];
    for (let i = 0; i < ROUNDS; i++) {
      const text = String(1730793600 + i);
      const since = app.mark();
      const placed = app.waitFor(isPlace, { since, timeout: 10000 }).then(() => performance.now());
      // wl-copy returns once it has set the selection, leaving a child behind to serve it.
      const copier = spawn('wl-copy', ['--primary', text], { env: desk.env, stdio: 'ignore' });
      const [code] = await once(copier, 'exit');
      const set = performance.now();
      if (code !== 0) throw new Error(`wl-copy exited with ${code}`);
      whole.push((await placed) - set);
      // Apart from the next one by more than the settle time.
      await new Promise((resolve) => setTimeout(resolve, SETTLE_MS + 200));
    }
    const fmt = (ms) => `${ms.toFixed(1)} ms`;
    const after = whole.map((ms) => ms - SETTLE_MS);
    console.log(
      `wayland watcher: settled selection → pill shown: median ${fmt(median(after))} ` +
        `(min ${fmt(Math.min(...after))}, max ${fmt(Math.max(...after))}) over ${ROUNDS}; ` +
        `from the last change, settle time ${SETTLE_MS} ms included: median ${fmt(median(whole))}`,
    );
    await app.kill();
  } finally {
    await sway.stop();
  }
}
