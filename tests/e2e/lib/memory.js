// Memory figures of a running app, read from /proc: the main process's RSS and the PSS of its whole
// process tree (the app and the WebKit processes it started). PSS splits shared pages with every other
// process that maps them, so a second WebKit program on the machine lowers the figure: measure alone.
import { readFile, readdir } from 'node:fs/promises';

/** `pid` and every process below it. */
export async function processTree(pid) {
  const parent = new Map();
  for (const e of await readdir('/proc')) {
    if (!/^\d+$/.test(e)) continue;
    const stat = await readFile(`/proc/${e}/stat`, 'utf8').catch(() => null);
    if (stat) parent.set(Number(e), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
  }
  const all = [pid];
  for (let i = 0; i < all.length; i++) for (const [p, pp] of parent) if (pp === all[i]) all.push(p);
  return all;
}

const kbOf = (text, field) => Number(text.match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);

/** The PSS of the tree of `pid`, in MB, and each process's share by its name. */
export async function treePss(pid) {
  let kb = 0;
  const parts = [];
  for (const p of await processTree(pid)) {
    const rollup = await readFile(`/proc/${p}/smaps_rollup`, 'utf8').catch(() => '');
    const name = (await readFile(`/proc/${p}/comm`, 'utf8').catch(() => '?')).trim();
    const share = kbOf(rollup, 'Pss');
    kb += share;
    parts.push({ pid: p, name, mb: share / 1024 });
  }
  return { mb: kb / 1024, parts };
}

/** The resident set of `pid` alone, in MB. */
export async function rssMb(pid) {
  return kbOf(await readFile(`/proc/${pid}/status`, 'utf8'), 'VmRSS') / 1024;
}
