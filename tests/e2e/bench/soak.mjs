// The soak (`make soak`, not part of `make bench` or `make test`): N selections shown as the full card,
// then N settings changes with a settings read each, on the real binary under Xvfb, with the main
// process's RSS and the tree's PSS at checkpoints. Growth is counted from the 500th step, after the
// web process's heap and compiled code have filled to where its collector holds them.
// Each reading waits for the app to be idle long enough for WebKit to drop the script context in which
// the main process receives the pages' messages (10 s without one): while messages flow, that context's
// collected heap swings by a few MB, which would hide a real leak or fake one.
//   SOAK_N=5000 (default) · SOAK_SETTLE_MS=12000 (pause before each reading)
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { startDesktop, commandLine, probe } from '../lib/desktop.js';
import { rssMb, treePss } from '../lib/memory.js';
import { xdo } from '../lib/terminal.js';

const N = Number(process.env.SOAK_N ?? 5000);
const SETTLE_MS = Number(process.env.SOAK_SETTLE_MS ?? 12000);
const CHECKPOINTS = [...new Set([1, 500, 1000, 2000, 5000, 10000, N].filter((c) => c <= N))].sort((a, b) => a - b);

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

async function reading(pid, step) {
  await pause(SETTLE_MS);
  return { step, rss: await rssMb(pid), pss: (await treePss(pid)).mb };
}

function table(title, rows) {
  const base = rows.find((r) => r.step === 500) ?? rows[0];
  const pct = (a, b) => `${(((a - b) / b) * 100).toFixed(2)} %`;
  console.log(`\n${title}`);
  console.log('   after | main RSS MB | tree PSS MB | main RSS since 500 | tree PSS since 500');
  for (const r of rows) {
    const since = r.step >= base.step && base.step === 500;
    console.log(
      `${String(r.step).padStart(8)} | ${r.rss.toFixed(1).padStart(11)} | ${r.pss.toFixed(1).padStart(11)} | ` +
        `${(since ? pct(r.rss, base.rss) : '').padStart(18)} | ${(since ? pct(r.pss, base.pss) : '').padStart(18)}`,
    );
  }
}

const desk = await startDesktop();
try {
  // Selections: a fresh timestamp on PRIMARY each time, read at the release of a click on the bare
  // desktop (whose press hides the card shown before).
  {
    const home = await desk.makeHome();
    await mkdir(path.dirname(home.settingsFile), { recursive: true });
    await writeFile(home.settingsFile, JSON.stringify({ zone: 'Europe/Berlin', trigger: 'instant' }));
    const app = desk.launch({ home, env: { TZ: 'UTC' } });
    await app.waitFor(commandLine('get_settings', 'card'), { timeout: 30000 });
    const rows = [];
    for (let n = 1; n <= N; n++) {
      const at = app.mark();
      // Only an owner change after the press counts for its release.
      await xdo(desk, 'mousemove', 1180, 700, 'mousedown', 1);
      await desk.run('xsel', ['-p', '-i'], { input: String(1730793600 + n * 61), env: { HOME: home.dir } });
      await xdo(desk, 'mouseup', 1);
      await app.waitFor(commandLine('place_card', 'card'), { since: at, timeout: 30000 });
      // The trace keeps every line; the soak only needs the recent ones.
      if (app.trace.length > 1000) app.trace.splice(0, app.trace.length - 100);
      if (CHECKPOINTS.includes(n)) rows.push(await reading(app.child.pid, n));
    }
    table(`selections (${N})`, rows);
    await app.kill();
  }

  // Settings changes: the probe pages, the card page sending a whole record and reading it back.
  {
    const app = desk.launch({ home: await desk.makeHome(), webDir: await desk.webDir('spine') });
    for (const page of ['card', 'popup', 'welcome']) await app.waitFor(probe('loaded', page), { timeout: 30000 });
    const rows = [];
    let done = 0;
    for (const upTo of CHECKPOINTS) {
      const r = await desk.evaluate(
        'card',
        `const zones = ['Asia/Tokyo', 'Europe/Berlin', 'America/New_York', 'UTC'];
         for (let i = ${done}; i < ${upTo}; i++) {
           await api.invoke('set_settings', { value: { zone: zones[i % 4], extraZones: zones.slice(0, i % 5), hour12: i % 2 === 0, n: i } });
           await api.invoke('get_settings', {});
         }
         return true;`,
        { timeout: 30 * 60 * 1000 },
      );
      if (!r.ok) throw new Error(r.error);
      done = upTo;
      app.trace.splice(0, app.trace.length);
      rows.push(await reading(app.child.pid, upTo));
    }
    table(`settings changes (${N}, each with a get_settings)`, rows);
    await app.kill();
  }
} finally {
  await desk.stop();
}
