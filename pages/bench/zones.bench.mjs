// Zone search and rendering figures: `searchZones` per query over the full zone list (the picker runs
// it on every keystroke at one instant), `inZone` and the zone lookups under it, and the size of the
// generated zone data module. Goals: searchZones ≤ 2 ms per query after the first, inZone ≤ 20 µs,
// data module ≤ 150 KB minified. Figures only; nothing fails on them.
import { performance } from 'node:perf_hooks';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { transform } from 'esbuild';
import { allZones, searchZones, wallTime, offsetSeconds, zoneAbbr, wallToEpochMs } from '../src/engine/zones.js';
import { inZone, relative, copyRows } from '../src/engine/format.js';

const AT = Date.UTC(2024, 10, 5, 8);
const QUERIES = ['tokyo', 'new y', 'pst', 'utc+8', 'UTC +08:00', 'london', 'america', 'kol', '北京', 'x5'];

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const worst = (xs) => Math.max(...xs);
// The machine is shared: the worst single run is mostly the scheduler; p99 shows the code.
const p99 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.99)];
const us = (ms) => `${(ms * 1000).toFixed(1)} µs`;
const msText = (ms) => `${ms.toFixed(3)} ms`;

function timeEach(fn, runs) {
  const out = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    fn(i);
    out.push(performance.now() - t0);
  }
  return out;
}

// Fresh page: the first search builds the index and one Intl formatter per zone.
const first = timeEach(() => searchZones('pst', AT), 1)[0];
// A new instant: every zone's short name is asked of Intl again.
const newInstant = timeEach((i) => searchZones('pst', AT + 1000 * (i + 1)), 20);
console.log(`zones: ${allZones().length}`);
console.log(`searchZones first call (cold): ${msText(first)}`);
console.log(`searchZones at a new instant ("pst"): median ${msText(median(newInstant))}, worst ${msText(worst(newInstant))}`);
console.log('searchZones per query, same instant, after the first (median / p99 / worst of 200):');
const all = [];
for (const q of QUERIES) {
  searchZones(q, AT);
  const times = timeEach(() => searchZones(q, AT), 200);
  all.push(...times);
  console.log(`  ${JSON.stringify(q).padEnd(14)} ${msText(median(times))} / ${msText(p99(times))} / ${msText(worst(times))}`);
}
console.log(`  all queries    ${msText(median(all))} / ${msText(p99(all))} / ${msText(worst(all))}`);

// inZone over a spread of zones and instants (so lookups are not all the same cached table entry).
const zones = ['UTC', 'America/New_York', 'Asia/Kolkata', 'Europe/London', 'Australia/Lord_Howe', 'Asia/Shanghai', 'America/Sao_Paulo'];
const stamps = [AT, Date.UTC(1950, 5, 1), Date.UTC(2090, 0, 1), Date.UTC(1900, 0, 1), AT + 123456789];
const nsOf = (ms) => BigInt(ms) * 1000000n + 123456n;
for (const z of zones) for (const t of stamps) inZone(nsOf(t), z);
const bench = (name, fn, runs = 20000) => {
  const times = timeEach(fn, runs);
  console.log(`${name}: median ${us(median(times))}, p99 ${us(p99(times))}, worst ${us(worst(times))}`);
};
const pick = (i) => [zones[i % zones.length], stamps[Math.floor(i / zones.length) % stamps.length]];
bench('inZone', (i) => { const [z, t] = pick(i); inZone(nsOf(t), z); });
bench('inZone, 12-hour', (i) => { const [z, t] = pick(i); inZone(nsOf(t), z, { hour12: true }); });
bench('wallTime', (i) => { const [z, t] = pick(i); wallTime(t, z); });
bench('offsetSeconds', (i) => { const [z, t] = pick(i); offsetSeconds(t, z); });
bench('zoneAbbr', (i) => { const [z, t] = pick(i); zoneAbbr(t, z); });
bench('wallToEpochMs', (i) => { const [z] = pick(i); wallToEpochMs({ year: 2024, month: 3, day: 10, hour: 2, minute: 30, second: 0 }, z); });
bench('relative', (i) => relative(nsOf(AT + i * 99991), AT));
const view = inZone(nsOf(AT), 'Asia/Kolkata');
bench('copyRows', () => copyRows(nsOf(AT), view));

const file = fileURLToPath(new URL('../src/engine/gen/zones-data.js', import.meta.url));
const raw = await readFile(file, 'utf8');
const min = (await transform(raw, { minify: true, format: 'esm' })).code;
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
console.log(`zone data module: raw ${kb(Buffer.byteLength(raw))}, minified ${kb(Buffer.byteLength(min))}, minified+gzip ${kb(gzipSync(min).length)}`);
