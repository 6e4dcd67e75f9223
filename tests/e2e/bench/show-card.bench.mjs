// `orlimo --show-card` against a running copy under Xvfb (prints figures, asserts nothing): the whole
// asking process, from its start to its exit (the bus round trip included, the forced read not, which
// runs on a thread of the running copy), median of 20 runs; and for comparison `orlimo --version`, the
// same process start with nothing asked.
import { execFile } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { startDesktop, probe, BINARY } from '../lib/desktop.js';

const ROUNDS = 20;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const timed = (env, args) =>
  new Promise((resolve, reject) => {
    const started = performance.now();
    execFile(BINARY, args, { env }, (err) => (err ? reject(err) : resolve(performance.now() - started)));
  });

const desk = await startDesktop();
try {
  const home = await desk.makeHome();
  await mkdir(path.dirname(home.settingsFile), { recursive: true });
  await writeFile(home.settingsFile, '{}');
  const app = desk.launch({ home, webDir: await desk.webDir('spine') });
  await app.waitFor(probe('loaded', 'card'), { timeout: 30000 });
  await desk.setSelection('bench');
  for (const [label, args] of [['orlimo --show-card', ['--show-card']], ['orlimo --version', ['--version']]]) {
    const times = [];
    for (let i = 0; i < ROUNDS; i++) times.push(await timed(desk.env, args));
    const sorted = [...times].sort((a, b) => a - b);
    console.log(`${label}: median ${median(times).toFixed(1)} ms, best ${sorted[0].toFixed(1)}, worst ${sorted.at(-1).toFixed(1)} (${ROUNDS} runs)`);
  }
  await app.kill();
} finally {
  await desk.stop();
}
