// The selection watcher under Xvfb (prints figures, asserts nothing):
// - latency: from the release of button 1 that ends a drag to the `selection` event emitted to the card
//   window (its trace line read here), median of 20 drags; the fixed 40 ms pause is included;
// - idleness: the watcher thread's context switches (voluntary and not) over 10 idle seconds.
// The release is sent by one long-lived xdotool reading commands from its standard input, so no process
// start-up is counted.
import { spawn } from 'node:child_process';
import { readFile, mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { startDesktop, probe } from '../lib/desktop.js';
import { isSelection, select, xdo, watcherIdle, watcherThreads } from '../lib/selection.js';

const ROUNDS = 20;
const IDLE_MS = 10000;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function switches(pid, tid) {
  const status = await readFile(`/proc/${pid}/task/${tid}/status`, 'utf8');
  return [...status.matchAll(/ctxt_switches:\s+(\d+)/g)].reduce((n, m) => n + Number(m[1]), 0);
}

const desk = await startDesktop();
try {
  const home = await desk.makeHome();
  await mkdir(path.dirname(home.settingsFile), { recursive: true });
  await writeFile(home.settingsFile, '{}');
  const app = desk.launch({ home, webDir: await desk.webDir('spine') });
  await app.waitFor(probe('loaded', 'card'), { timeout: 30000 });

  const xdotool = spawn('xdotool', ['-'], { env: desk.env, stdio: ['pipe', 'ignore', 'inherit'] });
  desk.children.push(xdotool);

  const latencies = [];
  for (let i = 0; i < ROUNDS; i++) {
    const text = `2024-11-05T08:00:${String(i).padStart(2, '0')}Z`;
    await watcherIdle(desk, app);
    await xdo(desk, 'mousemove', 200 + i * 10, 300, 'mousedown', 1);
    await select(desk, text);
    const since = app.mark();
    const seen = app.waitFor((l) => isSelection(l) && l.payload.text === text, { since }).then(() => performance.now());
    const sent = performance.now();
    xdotool.stdin.write('mouseup 1\n');
    latencies.push((await seen) - sent);
  }
  const fmt = (ms) => `${ms.toFixed(1)} ms`;
  console.log(
    `selection: button-1 release → selection event: median ${fmt(median(latencies))} ` +
      `(min ${fmt(Math.min(...latencies))}, max ${fmt(Math.max(...latencies))}) over ${ROUNDS} drags; goal ≤ 45 ms`,
  );

  await watcherIdle(desk, app);
  const [tid] = await watcherThreads(app.child.pid);
  const before = await switches(app.child.pid, tid);
  await new Promise((resolve) => setTimeout(resolve, IDLE_MS));
  const woke = (await switches(app.child.pid, tid)) - before;
  console.log(`selection: watcher thread wake-ups over ${IDLE_MS / 1000} idle seconds: ${woke}; goal 0`);

  xdotool.stdin.end();
  await app.kill();
} finally {
  await desk.stop();
}
