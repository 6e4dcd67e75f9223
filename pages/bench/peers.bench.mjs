// The engine beside general-purpose date parsers on the same texts (bench/mix.mjs): CPU time per text
// over the mix, and the median over whole log lines, each parser in the same process and run. The
// peers are installed in bench/peers by tools/run-benches.sh; without them only the engine is shown.
// Goal: the engine at least 1.5× faster than any-date-parser on the mix. Figures only.
import { createRequire } from 'node:module';
import os from 'node:os';
import { parse } from '../src/engine/parse.js';
import { MIX, LOG_LINES, warmUp } from './mix.mjs';

const OPTS = { zone: 'America/New_York', dateOrder: 'MDY', numberUnit: 'auto', now: Date.UTC(2024, 10, 5, 12) };
const require = createRequire(new URL('./peers/', import.meta.url));

async function peer(name, make) {
  try {
    return { name, read: make(await import(require.resolve(name))) };
  } catch {
    console.log(`  (${name} is not installed: npm install in pages/bench/peers)`);
    return null;
  }
}

const parsers = [
  { name: 'orlimo engine', read: (s) => parse(s, OPTS) },
  await peer('any-date-parser', (m) => (s) => m.default.fromString(s)),
  await peer('chrono-node', (m) => (s) => m.parseDate(s, new Date(OPTS.now))),
].filter(Boolean);

// CPU time rather than wall time: the machine is shared, and a turn another process interrupted
// should not count against a parser. The median of several turns.
const cpu = () => {
  const u = process.cpuUsage();
  return u.user + u.system;
};
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
function perText(read, texts, reps) {
  const t0 = cpu();
  for (let i = 0; i < reps; i++) for (const s of texts) read(s);
  return (cpu() - t0) / (reps * texts.length);
}

console.log(`parsers side by side, CPU µs per text (load ${os.loadavg()[0].toFixed(1)})`);
// Each parser warmed alike before any turn is timed: CPU time counts the compiler's threads too.
for (const { read } of parsers) warmUp(read, [...MIX, ...LOG_LINES]);
// The parsers take turns, round by round, so a busy spell of the machine falls on all of them alike.
const mixTurns = parsers.map(() => []);
const lineTurns = parsers.map(() => LOG_LINES.map(() => []));
for (let round = 0; round < 15; round++) {
  parsers.forEach(({ read }, p) => {
    mixTurns[p].push(perText(read, MIX, 20));
    LOG_LINES.forEach((s, i) => lineTurns[p][i].push(perText(read, [s], 40)));
  });
}
const rows = parsers.map(({ name, read }, p) => ({
  name,
  mix: median(mixTurns[p]),
  lines: median(lineTurns[p].map(median)),
  answered: MIX.filter((s) => {
    const r = read(s);
    return r !== null && r !== undefined && !(r instanceof Date && Number.isNaN(r.getTime())) && !r.invalid;
  }).length,
}));
const engine = rows[0];
for (const r of rows) {
  const vs = r === engine ? '' : `  (the engine ${(r.mix / engine.mix).toFixed(1)}× faster on the mix)`;
  console.log(`  ${r.name.padEnd(16)} mix (${MIX.length}) ${r.mix.toFixed(2).padStart(6)} µs, ` +
    `whole log lines (${LOG_LINES.length}) median ${r.lines.toFixed(2).padStart(6)} µs; answers ${r.answered}${vs}`);
}
console.log('  goals: ≥ 1.5× faster than any-date-parser on the mix; whole log lines ≤ 5 µs median');
