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

/**
 * The PSS of the tree of `pid`, in MB, with each process's share by its name; also the tree's RSS and
 * USS (pages no other process maps), which do not move with what else runs on the machine.
 */
export async function treePss(pid) {
  let kb = 0;
  let rss = 0;
  let uss = 0;
  const parts = [];
  for (const p of await processTree(pid)) {
    const rollup = await readFile(`/proc/${p}/smaps_rollup`, 'utf8').catch(() => '');
    const name = (await readFile(`/proc/${p}/comm`, 'utf8').catch(() => '?')).trim();
    const share = kbOf(rollup, 'Pss');
    kb += share;
    rss += kbOf(rollup, 'Rss');
    uss += kbOf(rollup, 'Private_Clean') + kbOf(rollup, 'Private_Dirty');
    parts.push({ pid: p, name, mb: share / 1024 });
  }
  return { mb: kb / 1024, rssMb: rss / 1024, ussMb: uss / 1024, parts };
}

/** The resident set of `pid` alone, in MB. */
export async function rssMb(pid) {
  return kbOf(await readFile(`/proc/${pid}/status`, 'utf8'), 'VmRSS') / 1024;
}

/**
 * The memory the tree of `pid` would have on a quiet machine, in MB: its resident pages counted once
 * each, whichever and however many of its processes map them. That is its PSS when no other process
 * shares its libraries, read from the page frame numbers in /proc/<pid>/pagemap (needs root; null
 * otherwise).
 */
export async function treeDistinctMb(pid) {
  const { open } = await import('node:fs/promises');
  const frames = new Set();
  for (const p of await processTree(pid)) {
    const smaps = await readFile(`/proc/${p}/smaps`, 'utf8').catch(() => '');
    const ranges = [];
    let range = null;
    for (const line of smaps.split('\n')) {
      const m = line.match(/^([0-9a-f]+)-([0-9a-f]+) /);
      if (m) range = [BigInt(`0x${m[1]}`), BigInt(`0x${m[2]}`)];
      else if (range && /^Rss:\s+[1-9]/.test(line)) ranges.push(range);
    }
    const file = await open(`/proc/${p}/pagemap`, 'r').catch(() => null);
    if (!file) continue;
    try {
      for (const [from, to] of ranges) {
        // Resident pages of a range are read in chunks: a reserved heap can span gigabytes.
        const CHUNK = 65536;
        for (let page = from / 4096n; page < to / 4096n; page += BigInt(CHUNK)) {
          const count = Number(to / 4096n - page < BigInt(CHUNK) ? to / 4096n - page : BigInt(CHUNK));
          const buf = Buffer.alloc(count * 8);
          await file.read(buf, 0, buf.length, Number(page * 8n));
          for (let i = 0; i < count; i++) {
            const entry = buf.readBigUInt64LE(i * 8);
            if (entry >> 63n) {
              const pfn = entry & ((1n << 55n) - 1n);
              if (pfn === 0n) return null; // frame numbers hidden: not root
              frames.add(pfn);
            }
          }
        }
      }
    } finally {
      await file.close();
    }
  }
  return (frames.size * 4096) / (1 << 20);
}
