// Seeded fuzzing of `parse`: random Unicode, mutated timestamps, long digit runs and odd options. Every
// call must return null or a well-formed result and never throw. The same seed gives the same calls, so
// the short slice in the engine tests is the start of the long run of `make fuzz`.
//
//   node tools/fuzz-parse.mjs [--calls 1000000] [--seed 20241105]
//
// prints the counts, every problem found (at most 20 shown) and the slowest warm call, timed again alone.
import { performance } from 'node:perf_hooks';
import { parse, isConfident, inRange } from '../src/engine/parse.js';
import { rng } from './rng.mjs';

export const DEFAULT_SEED = 20241105;


const SAMPLES = [
  '1730793600', '1730793600123', '1730793600123456', '1730793600123456789', '-1.5', '+1,730,793,600', '20241105',
  '20241105080000', '2024-11-05T08:00:00.123Z', '2024-11-05 16:00:00 +08:00 [Asia/Shanghai]', '20241105T080000Z',
  'Tue Nov 5 08:00:00 UTC 2024', 'Tue, 05 Nov 2024 08:00:00 GMT', '05/Nov/2024:08:00:00 +0000', 'Nov 5 08:00:00',
  'Tue Nov 05 2024 08:00:00 GMT+0000 (Coordinated Universal Time)', 'Nov 5, 2024 4:00 PM', '05/11/2024', '05-Nov-24',
  '2024年11月5日 下午4点30分', '2023年6月1日木曜日 9時15分00秒 日本標準時', '2023. 6. 1. 오전 9:15:00',
  '6729d0800000000000000000', '0192fb56-7400-7000-8000-000000000000', 'f4948000-9b4b-11ef-8000-000000000000',
  '01JBXNCX000000000000000000', 'now', 'time=2024-11-05T08:00:00Z level=info', 'Dec 31 23:59:60 CST', '0000-01-01',
  '9999-12-31T23:59:59.999999999-14:00', '127.0.0.1 - - [10/Oct/2000:13:55:36 -0700] "GET / HTTP/1.0" 200',
  'I0601 09:15:00.123456   42 main.go:17] Starting', '2024-03-10T02:30:00 America/New_York',
];

const PIECES = [
  '0', '1', '9', '12', '31', '60', '99', '2024', '1730793600', '-', '/', '.', ',', ':', ' ', 'T', 'Z', '+', '\u2212',
  'am', 'p.m.', 'Nov', 'Tue', 'UTC', 'GMT', 'CST', '+05:30', '-0800', '[', ']', '(', ')', '"', '[Europe/Paris]',
  '年', '月', '日', '下午', '\uFF11', '\u00A0', '\u200B', '\u3000', '\n', '\uD800', '\uDC00', '\u{1F600}', 'e',
];

// Ranges of code points that exercise the engine's normalisation: ASCII, Latin-1, general punctuation
// (dashes, spaces), CJK, fullwidth forms, lone surrogates, private use, emoji and the plane ends.
const CODE_RANGES = [
  [0x0, 0x7f], [0x80, 0x2ff], [0x300, 0x36f], [0x600, 0x6ff], [0x2000, 0x206f], [0x2212, 0x2212], [0x3000, 0x303f],
  [0x4e00, 0x9fff], [0xac00, 0xd7a3], [0xd800, 0xdfff], [0xe000, 0xf8ff], [0xff00, 0xffef], [0xfff0, 0xffff],
  [0x1f300, 0x1faff], [0x10fff0, 0x10ffff],
];

const ZONES = [
  'UTC', 'Asia/Shanghai', 'America/New_York', 'Europe/Dublin', 'Pacific/Kiritimati', 'Australia/Lord_Howe',
  'America/St_Johns', 'Asia/Calcutta', 'auto', 'Mars/Base', '', ' UTC', 'utc', 'Etc/GMT+12', 'EST5EDT', '../etc/passwd',
  null, undefined, 5, {}, [], true,
];
const ORDERS = ['MDY', 'DMY', 'YMD', '', null, 0, undefined];
const UNITS = ['auto', 's', 'ms', 'us', 'ns', 'minutes', '', null, undefined, 1, {}];
const NOWS = [
  Date.UTC(2024, 10, 5), 0, -8.64e15, 8.64e15, 8.64e15 + 1, -1, 0.5, NaN, Infinity, -Infinity, '1730793600000',
  10n, null, undefined, {}, [],
];
const ODD_OPTIONS = [undefined, null, 42, 'zone', [], () => 1, Object.create(null), new Date(0)];

function generator(seed) {
  const next = rng(seed);
  const int = (n) => Math.floor(next() * n);
  const pick = (list) => list[int(list.length)];

  const unicode = () => {
    let s = '';
    const n = int(next() < 0.9 ? 40 : 400);
    for (let i = 0; i < n; i++) {
      const [lo, hi] = pick(CODE_RANGES);
      s += String.fromCodePoint(lo + int(hi - lo + 1));
    }
    return s;
  };

  const mutated = () => {
    let s = pick(SAMPLES);
    const edits = int(6);
    for (let i = 0; i < edits; i++) {
      const at = int(s.length + 1);
      switch (int(5)) {
        case 0: s = s.slice(0, at) + pick(PIECES) + s.slice(at); break; // insert
        case 1: s = s.slice(0, at) + s.slice(at + 1 + int(3)); break; // delete
        case 2: s = s.slice(0, at) + String(int(10)) + s.slice(at + 1); break; // change a digit
        case 3: s = s.slice(0, at) + s.slice(at, at + 1 + int(8)).repeat(1 + int(4)) + s.slice(at); break; // repeat
        default: s = next() < 0.5 ? `${unicode().slice(0, 8)} ${s}` : `${s} ${unicode().slice(0, 8)}`; // context
      }
    }
    return s;
  };

  const digits = () => {
    const n = 1 + int(next() < 0.8 ? 40 : 2500);
    let s = '';
    for (let i = 0; i < n; i++) s += String(int(10));
    switch (int(6)) {
      case 0: return `-${s}`;
      case 1: return `${s.slice(0, n >> 1)}.${s.slice(n >> 1)}`;
      case 2: return `${s}e${int(400)}`;
      case 3: return s.replace(/(\d{3})(?=\d)/g, '$1,');
      case 4: return `0x${s}`;
      default: return s;
    }
  };

  const options = () => {
    if (next() < 0.05) return pick(ODD_OPTIONS);
    const o = {};
    if (next() < 0.9) o.zone = pick(ZONES);
    if (next() < 0.8) o.dateOrder = pick(ORDERS);
    if (next() < 0.8) o.numberUnit = pick(UNITS);
    if (next() < 0.9) o.now = pick(NOWS);
    return o;
  };

  return () => {
    const r = next();
    const input = r < 0.35 ? mutated() : r < 0.65 ? unicode() : r < 0.9 ? digits() : pick([null, undefined, 7, {}, [], 10n, Symbol('x'), '']);
    return { input, options: options() };
  };
}

/** What is wrong with one answer of parse (null when nothing is). */
export function problemOf(result) {
  if (result === null) return null;
  if (typeof result !== 'object') return `answered ${typeof result}`;
  if (typeof result.text !== 'string') return 'text is not a string';
  if (!Array.isArray(result.candidates) || result.candidates.length === 0) return 'no candidates';
  if (!Number.isInteger(result.primary) || result.primary < 0 || result.primary >= result.candidates.length)
    return `primary ${result.primary} outside the candidates`;
  for (const c of result.candidates) {
    if (typeof c.ns !== 'bigint') return 'a candidate without bigint ns';
    if (!inRange(c.ns)) return `a candidate out of range: ${c.ns}`;
    if (!Array.isArray(c.notes)) return 'a candidate without notes';
  }
  if (result.found !== undefined) {
    if (typeof result.found !== 'string' || !result.text.includes(result.found)) return 'found is not in the text';
    if (!Number.isInteger(result.more) || result.more < 0) return `more is ${result.more}`;
  }
  if (typeof isConfident(result) !== 'boolean') return 'isConfident is not a boolean';
  return null;
}

const describe = (v) => {
  if (typeof v === 'string') return JSON.stringify(v.length > 120 ? `${v.slice(0, 120)}…(${v.length})` : v);
  if (typeof v === 'bigint') return `${v}n`;
  if (typeof v === 'function' || typeof v === 'symbol') return String(v);
  try {
    return JSON.stringify(v) ?? String(v);
  } catch {
    return String(v);
  }
};

// The first calls also compile the engine's patterns; their times say nothing about the input.
const WARM_UP = 2000;

/**
 * Runs `calls` seeded parse calls. Returns { calls, throws, bad, results, confident, problems (the first
 * 20: { i, input, options, problem }), slowest: { i, ms, input, options } among the warm calls }.
 */
export function fuzzParse({ calls = 1000000, seed = DEFAULT_SEED } = {}) {
  const nextCase = generator(seed);
  const out = { calls, seed, throws: 0, bad: 0, results: 0, confident: 0, problems: [], slowest: null };
  for (let i = 0; i < calls; i++) {
    const { input, options } = nextCase();
    let problem;
    const t0 = performance.now();
    try {
      const r = parse(input, options);
      const ms = performance.now() - t0;
      if (i >= WARM_UP && (out.slowest === null || ms > out.slowest.ms)) out.slowest = { i, ms, input, options };
      problem = problemOf(r);
      if (problem !== null) out.bad++;
      else if (r !== null) {
        out.results++;
        if (isConfident(r)) out.confident++;
      }
    } catch (e) {
      out.throws++;
      problem = `threw ${e?.stack ?? e}`;
    }
    if (problem !== null && out.problems.length < 20) out.problems.push({ i, input: describe(input), options: describe(options), problem });
  }
  return out;
}

/** The median of `runs` timings of one call alone. */
export function retime({ input, options }, runs = 21) {
  const times = [];
  for (let k = 0; k < runs; k++) {
    const t0 = performance.now();
    parse(input, options);
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return { median: times[runs >> 1], best: times[0] };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const arg = (name, fallback) => {
    const i = process.argv.indexOf(`--${name}`);
    return i > 0 ? Number(process.argv[i + 1]) : fallback;
  };
  const calls = arg('calls', 1000000);
  const seed = arg('seed', DEFAULT_SEED);
  const t0 = performance.now();
  const r = fuzzParse({ calls, seed });
  const seconds = (performance.now() - t0) / 1000;
  console.log(`parse fuzz: ${r.calls} calls (seed ${r.seed}) in ${seconds.toFixed(1)} s`);
  console.log(`  throws ${r.throws}, malformed results ${r.bad}, results ${r.results} (${r.confident} confident), null ${r.calls - r.results - r.bad - r.throws}`);
  for (const p of r.problems) console.log(`  call ${p.i}: ${p.problem}\n    input ${p.input}\n    options ${p.options}`);
  if (r.slowest) {
    const again = retime(r.slowest);
    console.log(
      `  slowest warm call #${r.slowest.i}: ${r.slowest.ms.toFixed(2)} ms in the run; alone ${again.median.toFixed(3)} ms median, ` +
        `${again.best.toFixed(3)} ms best of 21\n    input ${describe(r.slowest.input)}\n    options ${describe(r.slowest.options)}`,
    );
  }
  process.exitCode = r.throws + r.bad > 0 ? 1 : 0;
}
