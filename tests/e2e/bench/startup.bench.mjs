// Start-up and memory of the real binary under Xvfb (prints figures, asserts nothing):
// - start-up: from launch to all three pages loaded, median of 5 starts;
// - memory: the PSS of the whole process tree (the app and its WebKit processes) with the three pages
//   loaded, beside the same figure for one view alone (build/one-view) and for one view of an empty
//   document (what WebKitGTK costs before any page of ours), and the number of web processes; medians
//   of three, as built (no accelerated compositing) and with WEBKIT_DISABLE_COMPOSITING_MODE=1 for
//   comparison. PSS shares libraries among every process that maps them, so other WebKit processes
//   running on the machine lower the figures: compare rows of one run.
// The pages are the built ones (web/), with the probe scripts added so their load can be seen in the
// trace; the fixture pages stand in for a page that has not been built yet.
import { readFile, readdir, writeFile, copyFile, access } from 'node:fs/promises';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { startDesktop, probe, ROOT } from '../lib/desktop.js';

const PAGES = ['card', 'popup', 'welcome'];
const RUNS = 5;
const SETTLE_MS = 3000; // memory settles after the pages' first work

const exists = (p) => access(p).then(() => true, () => false);

async function realPages(desk) {
  const dir = await desk.webDir('spine');
  const web = path.join(ROOT, 'web');
  const used = [];
  for (const page of PAGES) {
    const html = path.join(web, `${page}.html`);
    if (!(await exists(html)) || !(await exists(path.join(web, `${page}.js`)))) continue;
    used.push(page);
    let text = await readFile(html, 'utf8');
    text = text.replace('<script', '<script src="driver-address.js"></script><script src="probe.js"></script><script');
    await writeFile(path.join(dir, `${page}.html`), text);
  }
  for (const f of await readdir(web)) if (!f.endsWith('.html')) await copyFile(path.join(web, f), path.join(dir, f));
  return { dir, used };
}

function children(pid) {
  return readdir('/proc').then(async (entries) => {
    const parent = new Map();
    for (const e of entries) {
      if (!/^\d+$/.test(e)) continue;
      const stat = await readFile(`/proc/${e}/stat`, 'utf8').catch(() => null);
      if (!stat) continue;
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(e), Number(fields[1]));
    }
    const tree = [pid];
    for (let i = 0; i < tree.length; i++) for (const [p, pp] of parent) if (pp === tree[i]) tree.push(p);
    return tree;
  });
}

async function treePss(pid) {
  let kb = 0;
  const names = [];
  const parts = [];
  for (const p of await children(pid)) {
    const rollup = await readFile(`/proc/${p}/smaps_rollup`, 'utf8').catch(() => '');
    const m = rollup.match(/^Pss:\s+(\d+) kB/m);
    const name = (await readFile(`/proc/${p}/comm`, 'utf8').catch(() => '?')).trim();
    if (m) kb += Number(m[1]);
    names.push(name);
    parts.push([name, m ? Number(m[1]) / 1024 : 0]);
  }
  return { mb: kb / 1024, names, parts };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const settle = () => new Promise((r) => setTimeout(r, SETTLE_MS));

const desk = await startDesktop();
try {
  const { dir, used } = await realPages(desk);
  console.log(`pages: built ${used.join(', ') || 'none'}; probe fixture for the rest`);

  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const home = await desk.makeHome();
    const t0 = performance.now();
    const app = desk.launch({ home, webDir: dir });
    for (const page of PAGES) await app.waitFor(probe('loaded', page), { timeout: 30000 });
    times.push(performance.now() - t0);
    await app.kill();
  }
  console.log(`start-up to three pages loaded: median ${median(times).toFixed(0)} ms (runs: ${times.map((t) => t.toFixed(0)).join(', ')})`);

  // Memory: the median of three measurements each, so one noisy sample does not decide the figure.
  const threeViews = async (env) => {
    const app = desk.launch({ home: await desk.makeHome(), webDir: dir, env });
    for (const page of PAGES) await app.waitFor(probe('loaded', page), { timeout: 30000 });
    await settle();
    const m = await treePss(app.child.pid);
    await app.kill();
    return m;
  };
  const oneView = async (env, page = 'card.html') => {
    const home = await desk.makeHome();
    const one = spawn(path.join(ROOT, 'build', 'one-view'), [page], {
      env: { ...desk.env, HOME: home.dir, ORLIMO_WEB_DIR: dir, ...env },
      stdio: 'ignore',
    });
    await settle();
    await settle();
    const m = await treePss(one.pid);
    one.kill('SIGKILL');
    await once(one, 'exit');
    return m;
  };
  for (const [label, env] of [['as built', {}], ['with WEBKIT_DISABLE_COMPOSITING_MODE=1', { WEBKIT_DISABLE_COMPOSITING_MODE: '1' }]]) {
    const threes = [];
    const ones = [];
    const empties = [];
    for (let i = 0; i < 3; i++) {
      threes.push(await threeViews(env));
      ones.push(await oneView(env));
      empties.push(await oneView(env, '--empty'));
    }
    const three = median(threes.map((m) => m.mb));
    const one = median(ones.map((m) => m.mb));
    const empty = median(empties.map((m) => m.mb));
    const sample = threes[0];
    const web = sample.names.filter((n) => n.startsWith('WebKitWebProces')).length;
    console.log(`PSS ${label}: three views ${three.toFixed(1)} MB, one view ${one.toFixed(1)} MB, ` +
      `three cost ${((three / one - 1) * 100).toFixed(1)} % more; one view of an empty document ` +
      `(the toolkit's own floor) ${empty.toFixed(1)} MB; web processes: ${web}`);
    console.log(`  three-view tree: ${sample.parts.map(([n, mb]) => `${n} ${mb.toFixed(1)} MB`).join(', ')}`);
  }
} finally {
  await desk.stop();
}
