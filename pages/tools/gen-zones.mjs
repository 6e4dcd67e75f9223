// Compiles the system's IANA time-zone database (/usr/share/zoneinfo, Debian tzdata) into the data
// module the engine reads (src/engine/gen/zones-data.js). The webview's own ICU zone data is years
// old, so the offsets, the zone list and the canonical names must come from here.
//
// Per zone the module keeps only what the engine asks for: the offset in force before the first
// transition, each later change of the total UTC offset, and the POSIX rule of the TZif footer for
// instants past them. Transitions that the footer rule reproduces are dropped (Debian ships "fat"
// files listing every change up to 2037), and zones with identical tables share one.
import { readFile, writeFile, mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { parseRule, ruleOffset, ruleChanges } from '../src/engine/zones-rule.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const OUT = path.resolve(here, '..', 'src', 'engine', 'gen', 'zones-data.js');
const TZDIR = process.env.ORLIMO_TZDIR || '/usr/share/zoneinfo';

// Names the database makes equal to UTC; they are all answered as "UTC".
const UTC_ZONES = new Set(['Etc/UTC', 'Etc/GMT']);
// Debian keeps the old area-less zones (built with the "backzone" data) as zones of their own; IANA's
// primary data has made them links to these locations, and listing them in the picker would rank
// a fixed "EST" above New York for the query "est".
const LEGACY = {
  EST: 'America/Panama', MST: 'America/Phoenix', HST: 'Pacific/Honolulu',
  EST5EDT: 'America/New_York', CST6CDT: 'America/Chicago', MST7MDT: 'America/Denver',
  PST8PDT: 'America/Los_Angeles', CET: 'Europe/Brussels', MET: 'Europe/Brussels',
  EET: 'Europe/Athens', WET: 'Europe/Lisbon',
};
const SKIP = new Set(['Factory']);

// Transition times and offsets are written in a printable alphabet without quotes or backslashes:
// the first 45 characters are final digits of a base-45 number, the next 45 continuation digits.
const ALPHA = '!#$%&()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{|}';
const BASE = ALPHA.length / 2;

/** Unsigned integer → digits, most significant first, the last from the final set. */
function encodeUint(n) {
  let out = ALPHA[n % BASE];
  n = Math.floor(n / BASE);
  while (n > 0) {
    out = ALPHA[BASE + (n % BASE)] + out;
    n = Math.floor(n / BASE);
  }
  return out;
}
// Steps are counted from a quarter-hour instant long before any recorded change, so all are positive.
export const EPOCH_BASE = -900 * 2 ** 30;
const zigzag = (n) => (n < 0 ? -2 * n - 1 : 2 * n);

/** Reads the version 2+ (64-bit) part of a TZif file: { times, types, offsets, footer }. */
export function readTzif(buf) {
  if (buf.toString('latin1', 0, 4) !== 'TZif') throw new Error('not a TZif file');
  const counts = (at) => {
    const c = [];
    for (let i = 0; i < 6; i++) c.push(buf.readUInt32BE(at + 20 + i * 4));
    const [isut, isstd, leap, time, type, chars] = c;
    return { isut, isstd, leap, time, type, chars };
  };
  const v1 = counts(0);
  if (buf[4] < 0x32) throw new Error('TZif version 1 has no 64-bit data');
  const v1len = v1.time * 5 + v1.type * 6 + v1.chars + v1.leap * 8 + v1.isstd + v1.isut;
  const h = 44 + v1len;
  const c = counts(h);
  let p = h + 44;
  const times = [];
  for (let i = 0; i < c.time; i++, p += 8) times.push(Number(buf.readBigInt64BE(p)));
  const types = [];
  for (let i = 0; i < c.time; i++, p++) types.push(buf[p]);
  const offsets = [];
  for (let i = 0; i < c.type; i++, p += 6) offsets.push(buf.readInt32BE(p));
  p += c.chars + c.leap * 12 + c.isstd + c.isut;
  const rest = buf.toString('latin1', p);
  const footer = rest.startsWith('\n') ? rest.slice(1, rest.indexOf('\n', 1)) : '';
  return { times, types, offsets, footer };
}

/**
 * The zone's offset history as { initial, changes: [[sec, offset], …], footer } with only the changes
 * of total offset kept and the tail that the footer rule reproduces removed.
 */
export function compileZone({ times, types, offsets, footer }) {
  let initial = offsets[0];
  const changes = [];
  for (let i = 0; i < times.length; i++) {
    const off = offsets[types[i]];
    const prev = changes.length ? changes[changes.length - 1][1] : initial;
    // zic may write a first transition at the dawn of time; it only states the initial type.
    if (times[i] < -(2 ** 50)) { initial = off; continue; }
    if (off !== prev) changes.push([times[i], off]);
  }
  const rule = parseRule(footer);
  if (rule && changes.length) {
    // Drop changes from the end while the rule alone answers the same from that change on: the rule
    // gives the change's offset at its time and makes no change of its own before the next one.
    let m = changes.length - 1;
    const agrees = (j) => {
      const [t, off] = changes[j];
      if (ruleOffset(rule, t) !== off) return false;
      const next = j + 1 < changes.length ? changes[j + 1][0] : Infinity;
      if (next === Infinity) return true;
      const y0 = yearOfSec(t), y1 = yearOfSec(next);
      for (let y = y0 - 1; y <= y1 + 1; y++) {
        for (const [at, o] of ruleChanges(rule, y)) if (at > t && at < next && o !== off) return false;
      }
      return true;
    };
    if (agrees(m)) {
      while (m > 0 && agrees(m - 1)) m--;
      changes.length = m + 1;
    }
  }
  return { initial, changes, footer: rule ? footer : '' };
}

// --- English short names ("EST", "GMT"), as CLDR gives them through Intl. Asking Intl at run time
// loads ICU's calendar and zone-name data, the larger part of a short `orlimo convert` in an American
// zone, and the webview's ICU is years old; so they are asked here, once per period of a zone's
// history in which its offset holds, and kept where Intl's own offset agrees with the database.

const SHORT_NAME = /^[A-Z]{2,5}$/;
const FIRST_YEAR_ASKED = 1850;
const LAST_YEAR_ASKED = 2040;
const YEAR = 365 * 86400;

function shortNameAsker(names) {
  for (const timeZone of names) {
    try {
      const fmt = new Intl.DateTimeFormat('en-US', {
        timeZone, timeZoneName: 'short', hourCycle: 'h23', era: 'short',
        year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric', second: 'numeric',
      });
      return (sec, offset) => {
        const p = {};
        for (const { type, value } of fmt.formatToParts(sec * 1000)) p[type] = value;
        const year = p.era === 'BC' || p.era === 'B' ? 1 - Number(p.year) : Number(p.year);
        const wall = Date.UTC(year, Number(p.month) - 1, Number(p.day), Number(p.hour) % 24, Number(p.minute), Number(p.second));
        const name = p.timeZoneName;
        return SHORT_NAME.test(name) && wall / 1000 - sec === offset ? name : '';
      };
    } catch {
      // this ICU lacks the name: try the next one that leads to the zone
    }
  }
  return null;
}

/** Periods of one offset: [from, to, offset], from -Infinity to Infinity, the rule's years up to 2040. */
function offsetPeriods({ initial, changes, footer }) {
  const points = [...changes];
  const rule = parseRule(footer);
  if (rule) {
    const from = changes.length ? yearOfSec(changes[changes.length - 1][0]) : 1970;
    for (let y = from; y <= LAST_YEAR_ASKED; y++) {
      for (const [at, off] of ruleChanges(rule, y)) if (!points.length || at > points[points.length - 1][0]) points.push([at, off]);
    }
  }
  const periods = [];
  let start = -Infinity;
  // A zone whose table is only its rule starts in the rule's own offset.
  let off = !changes.length && rule ? ruleOffset(rule, (points.length ? points[0][0] : 0) - 1) : initial;
  for (const [at, next] of points) {
    if (next === off) continue;
    periods.push([start, at, off]);
    [start, off] = [at, next];
  }
  periods.push([start, Infinity, off]);
  return periods;
}

/**
 * One zone's names as text: per offset, the name from the dawn of time, then each later change as
 * ">from:NAME" (from in base 36 seconds; an empty name for none). Null when the zone has no name.
 */
function encodeShortNames(compiled, ask) {
  const byOffset = new Map();
  const note = (offset, from, name) => {
    const runs = byOffset.get(offset);
    if (!runs) byOffset.set(offset, [[-Infinity, name]]);
    else if (runs[runs.length - 1][1] !== name) runs.push([from, name]);
  };
  for (const [from, to, offset] of offsetPeriods(compiled)) {
    // A name can change inside a period (CLDR dates a zone's names from 1970 for many): asked at its
    // start and twice a year through it, and each change found to the second.
    const samples = [];
    if (Number.isFinite(from)) samples.push(from);
    // The last period runs on only until the rule's next change, which offsetPeriods stops listing.
    for (let y = Math.max(FIRST_YEAR_ASKED, yearOfSec(from)); y <= LAST_YEAR_ASKED; y++) {
      for (const at of [Date.UTC(y, 0, 1) / 1000, Date.UTC(y, 6, 1) / 1000]) if (at > from && at < to) samples.push(at);
    }
    if (!samples.length) samples.push(Number.isFinite(to) ? to - 1 : from + YEAR);
    let [prevAt, prevName] = [samples[0], ask(samples[0], offset)];
    note(offset, from, prevName);
    for (const at of samples.slice(1)) {
      const name = ask(at, offset);
      if (name !== prevName) {
        let [lo, hi] = [prevAt, at]; // the name at lo is the old one, at hi the new
        while (hi - lo > 1) {
          const mid = Math.floor((lo + hi) / 2);
          if (ask(mid, offset) === prevName) lo = mid;
          else hi = mid;
        }
        note(offset, hi, name);
      }
      [prevAt, prevName] = [at, name];
    }
  }
  const parts = [];
  for (const [offset, [[, first], ...later]] of byOffset) {
    if (!first && !later.length) continue;
    parts.push(`${offset.toString(36)}:${first}${later.map(([from, name]) => `>${from.toString(36)}:${name}`).join('')}`);
  }
  return parts.length ? parts.join(',') : null;
}

const yearOfSec = (t) => new Date(Math.max(-8.64e15, Math.min(8.64e15, t * 1000))).getUTCFullYear();

/** One zone's table as text: offsets, then changes (offset index and time step), then the rule. */
function encodeZone({ initial, changes, footer }) {
  const offs = [initial];
  for (const [, o] of changes) if (!offs.includes(o)) offs.push(o);
  let out = offs.map((o) => encodeUint(zigzag(o))).join('');
  out += ' ';
  let prev = EPOCH_BASE;
  for (const [t, o] of changes) {
    // Most changes fall on a quarter hour: those steps count quarter hours, flagged by an even code.
    const step = t - prev;
    out += encodeUint(offs.indexOf(o)) + encodeUint(step % 900 === 0 ? (step / 900) * 2 : step * 2 + 1);
    prev = t;
  }
  return out + ' ' + footer;
}

function readNames(zi) {
  const zones = [];
  const links = [];
  for (const line of zi.split('\n')) {
    const f = line.split(/\s+/);
    if (f[0] === 'Z') zones.push(f[1]);
    else if (f[0] === 'L') links.push([f[2], f[1]]); // [alias, target]
  }
  return { zones, links };
}

function readTab(text) {
  return text.split('\n').filter((l) => l && !l.startsWith('#')).map((l) => l.split('\t')[2]);
}

export default async function generate({ tzdir = TZDIR, out = OUT, quiet = false } = {}) {
  const zi = await readFile(path.join(tzdir, 'tzdata.zi'), 'utf8');
  const version = (/^# version (\S+)/m.exec(zi) || [])[1] || 'unknown';
  const { zones, links } = readNames(zi);
  // zone.tab names every location that has its own entry for its country, some of them links in
  // this build (Europe/Bratislava to Prague): they are listed as zones so a search finds them.
  const tab = new Set(readTab(await readFile(path.join(tzdir, 'zone.tab'), 'utf8')));
  const listed = new Set();
  for (const z of zones) if (!UTC_ZONES.has(z) && !LEGACY[z] && !SKIP.has(z)) listed.add(z);
  for (const z of tab) listed.add(z);
  const names = [...listed].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));

  // Every other name leads to a listed zone, or to UTC.
  const linkTo = new Map(links);
  const resolve = (name) => {
    for (let i = 0; i < 10 && !listed.has(name); i++) {
      if (UTC_ZONES.has(name)) return 'UTC';
      if (LEGACY[name]) name = LEGACY[name];
      else if (linkTo.has(name)) name = linkTo.get(name);
      else return null;
    }
    return listed.has(name) ? name : null;
  };
  const aliases = [];
  for (const name of [...zones, ...links.map(([a]) => a), ...Object.keys(LEGACY)]) {
    if (listed.has(name) || SKIP.has(name)) continue;
    const target = resolve(name);
    if (target) aliases.push([name, target]);
  }
  aliases.sort((a, b) => (a[0] < b[0] ? -1 : 1));

  const aliasesOf = new Map();
  for (const [alias, target] of aliases) aliasesOf.set(target, [...(aliasesOf.get(target) ?? []), alias]);
  const tables = [];
  const tableIndex = new Map();
  const zoneTable = [];
  const shortNames = [];
  for (const name of names) {
    const compiled = compileZone(readTzif(await readFile(path.join(tzdir, name))));
    // A stale ICU may know a zone only by an older name ("Europe/Kiev").
    const ask = shortNameAsker([name, ...(aliasesOf.get(name) ?? [])]);
    const named = ask && encodeShortNames(compiled, ask);
    if (named) shortNames.push(`${name}=${named}`);
    const text = encodeZone(compiled);
    if (!tableIndex.has(text)) {
      tableIndex.set(text, tables.length);
      tables.push(text);
    }
    zoneTable.push(tableIndex.get(text));
  }

  const js = `// Generated by tools/gen-zones.mjs from the IANA time-zone database ${version}; do not edit.
export const VERSION = ${JSON.stringify(version)};
// Tables: base-${BASE} numbers, each continuation digits (second half of ALPHA) then one final digit
// (first half). Per table: offsets (zigzag), a space, pairs of offset index and time step from
// EPOCH_BASE (quarter hours when the step code is even, else seconds), a space, the POSIX TZ rule.
export const ALPHA = ${JSON.stringify(ALPHA)};
export const EPOCH_BASE = ${EPOCH_BASE};
export const ZONES = ${JSON.stringify(names.join(' '))};
export const ZONE_TABLE = ${JSON.stringify(zoneTable.map((i) => encodeUint(i)).join(''))};
export const TABLES = ${JSON.stringify(tables)};
// English short names: ";zone=" then per offset (base 36 seconds) ":NAME", and ">from:NAME" for each
// change of name from a second (base 36) on; an empty name where there is none.
export const SHORT_NAMES = ${JSON.stringify(`;${shortNames.join(';')};`)};
export const LINKS = ${JSON.stringify(aliases.map(([a, t]) => `${a}>${t === 'UTC' ? '' : names.indexOf(t).toString(36)}`).join(' '))};
`;
  await mkdir(path.dirname(out), { recursive: true });
  let old = null;
  try { old = await readFile(out, 'utf8'); } catch { /* first build */ }
  if (old !== js) await writeFile(out, js);
  if (!quiet && old !== js) console.log(`gen-zones: ${names.length} zones, ${tables.length} tables, ${aliases.length} links, ${js.length} bytes (tzdata ${version})`);
  return { version, zones: names.length, tables: tables.length, links: aliases.length, bytes: js.length };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) await generate();
