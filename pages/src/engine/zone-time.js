// Conversion between instants and wall-clock time in a zone: offsets, wall-clock fields, wall times
// read back into instants, canonical zone names, short names and offset labels.
//
// Offsets, the zone list and canonical names come from the IANA database compiled into
// gen/zones-data.js at build time, not from Intl: the webview's ICU carries 2022 rules and names.
// The English short names that CLDR alone knows ("EST", "GMT") are asked of Intl there too, once,
// so nothing here loads ICU.
import { ALPHA, EPOCH_BASE, ZONES, ZONE_TABLE, TABLES, LINKS, SHORT_NAMES } from './gen/zones-data.js';
import { fieldsOfSeconds, utcMs } from './calendar.js';
import { MS_PER_SEC, SEC_PER_DAY, SEC_PER_HOUR, SEC_PER_MIN } from './units.js';
import { parseRule, ruleOffset } from './zones-rule.js';

// ---------------------------------------------------------------------------------------------
// Zone data

// The zone list is split on first use, not while the engine loads: `orlimo convert` starts a fresh
// engine for every run, still interpreting, and most runs ask for one or two zones by name. Those are
// looked up in the lists as they are (lookUpZone, tableIndexOf): maps of every name cost a run in a
// zone other than UTC a few milliseconds to build.
let list = null;
let tableNumbers = null;
let lowerLists = null;

const zoneList = () => list ?? (list = ZONES.split(' '));

// Digit values by character code (ALPHA is ASCII). A typed table and a plain loop rather than a Map and
// a generator: this decoding runs while the engine loads, where JavaScriptCore still interprets, and
// the generator alone cost `orlimo convert` over ten milliseconds of its start.
const DIGIT = new Int8Array(128);
for (let i = 0; i < ALPHA.length; i++) DIGIT[ALPHA.charCodeAt(i)] = i;
const BASE = ALPHA.length >> 1;

// Base-BASE numbers: continuation digits (upper half of ALPHA) then one final digit (lower half).
function numbers(text) {
  const out = [];
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const d = DIGIT[text.charCodeAt(i)];
    if (d >= BASE) n = n * BASE + (d - BASE);
    else {
      out.push(n * BASE + d);
      n = 0;
    }
  }
  return out;
}

const unzigzag = (z) => (z % 2 ? -(z + 1) / 2 : z / 2);

const decoded = new Map(); // table index → { initial, times, offsets, rule }

function decodeTable(index) {
  const [offText, changeText, footer] = TABLES[index].split(' ');
  const offs = numbers(offText).map(unzigzag);
  const codes = numbers(changeText);
  const n = codes.length / 2;
  const times = new Float64Array(n);
  const offsets = new Int32Array(n);
  let t = EPOCH_BASE;
  for (let i = 0; i < n; i++) {
    offsets[i] = offs[codes[2 * i]];
    const c = codes[2 * i + 1];
    t += c % 2 ? (c - 1) / 2 : (c / 2) * 900;
    times[i] = t;
  }
  return { initial: offs[0], times, offsets, rule: parseRule(footer) };
}

// Zone name → index of its table, for the names asked so far (any text may name a zone: bounded).
const TABLE_INDEX = new Map();

function tableIndexOf(zone) {
  let index = TABLE_INDEX.get(zone);
  if (index === undefined) {
    const at = zoneList().indexOf(zone);
    tableNumbers ??= numbers(ZONE_TABLE);
    index = at < 0 ? null : tableNumbers[at];
    if (TABLE_INDEX.size >= MAX_CANONICAL) TABLE_INDEX.clear();
    TABLE_INDEX.set(zone, index);
  }
  return index;
}

function tableFor(zone) {
  const index = tableIndexOf(zone);
  if (index === null) return null;
  let table = decoded.get(index);
  if (!table) {
    table = decodeTable(index);
    decoded.set(index, table);
  }
  return table;
}

// The zone data for any accepted name: null for UTC and for names that are not zones (read as UTC,
// since the engine never throws).
function zoneData(zone) {
  if (typeof zone !== 'string') return null;
  const direct = tableFor(zone);
  if (direct) return direct;
  const canon = canonicalZone(zone);
  return canon === null || canon === 'UTC' ? null : tableFor(canon);
}

// Offset (seconds east of UTC) in force at the second `sec`.
function offsetAt(table, sec) {
  const { times, offsets, rule, initial } = table;
  const n = times.length;
  if (n === 0 || sec >= times[n - 1]) {
    if (rule) return ruleOffset(rule, sec);
    return n ? offsets[n - 1] : initial;
  }
  if (sec < times[0]) return initial;
  let lo = 0;
  let hi = n - 1; // times[lo] <= sec < times[hi]
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (times[mid] <= sec) lo = mid;
    else hi = mid;
  }
  return offsets[lo];
}

// ---------------------------------------------------------------------------------------------
// Fields and offsets of instants

/** True for exactly "UTC" and "Etc/UTC". */
export function isUtc(zone) {
  return zone === 'UTC' || zone === 'Etc/UTC';
}

/** Offset in whole seconds east of UTC in force in `zone` at epoch milliseconds `ms`. */
export function offsetSeconds(ms, zone) {
  if (isUtc(zone)) return 0;
  const table = zoneData(zone);
  return table ? offsetAt(table, Math.floor(ms / MS_PER_SEC)) : 0;
}

/** Wall-clock fields of the second that contains `ms`, in `zone`. */
export function wallTime(ms, zone) {
  const sec = Math.floor(ms / MS_PER_SEC);
  return fieldsOfSeconds(sec + offsetSeconds(ms, zone));
}

/**
 * Reads wall-clock fields in `zone` as an instant: { ms, mark }, where mark is "gap" when the wall
 * time does not exist (read with the offset in force before the change, so it lands later on the
 * clock), "overlap" when it happens twice (the first is taken), else null.
 */
export function wallToEpochMs(f, zone) {
  const local = utcMs(f.year, f.month, f.day, f.hour, f.minute, f.second, f.ms ?? 0);
  if (isUtc(zone)) return { ms: local, mark: null };
  const before = offsetSeconds(local - SEC_PER_DAY * MS_PER_SEC, zone);
  const after = offsetSeconds(local + SEC_PER_DAY * MS_PER_SEC, zone);
  const valid = [];
  for (const o of before === after ? [before] : [before, after]) {
    const trial = local - o * MS_PER_SEC;
    if (offsetSeconds(trial, zone) * MS_PER_SEC === local - trial) valid.push(trial);
  }
  if (valid.length === 1) return { ms: valid[0], mark: null };
  if (valid.length === 2) return { ms: Math.min(valid[0], valid[1]), mark: 'overlap' };
  return { ms: local - before * MS_PER_SEC, mark: 'gap' };
}

// ---------------------------------------------------------------------------------------------
// Names

const UTC_NAME = /^(utc|etc\/utc|etc\/gmt|gmt|z|zulu)$/i;

// Every parse resolves the source zone and every zone tail may name one: the answers are kept, up to
// a bound, since the names come from text anyone can select.
const CANONICAL = new Map();
const MAX_CANONICAL = 512;

/** The canonical identifier of a zone name (any ASCII case; links resolved), or null. */
export function canonicalZone(zone) {
  if (typeof zone !== 'string') return null;
  let known = CANONICAL.get(zone);
  if (known === undefined) {
    if (CANONICAL.size >= MAX_CANONICAL) CANONICAL.clear();
    known = lookUpZone(zone);
    CANONICAL.set(zone, known);
  }
  return known;
}

function lookUpZone(zone) {
  const name = zone.trim();
  if (!name) return null;
  if (UTC_NAME.test(name)) return 'UTC';
  // The lists are separated by spaces and links by ">": no name holds either.
  if (name.includes(' ') || name.includes('>')) return null;
  // Only ASCII letters fold: the database's names are ASCII, and Unicode case mapping would let
  // "\u212A" (Kelvin sign) stand for "k".
  const lower = name.replace(/[A-Z]/g, (c) => c.toLowerCase());
  lowerLists ??= { zones: ` ${ZONES.toLowerCase()} `, links: ` ${LINKS.toLowerCase()} ` };
  const { zones, links } = lowerLists;
  // A link named like a zone leads to its target; of two names alike, the later one counts.
  const link = links.lastIndexOf(` ${lower}>`);
  if (link >= 0) {
    const from = link + lower.length + 2;
    const target = links.slice(from, links.indexOf(' ', from));
    return target === '' ? 'UTC' : zoneList()[parseInt(target, 36)];
  }
  const at = zones.lastIndexOf(` ${lower} `);
  return at < 0 ? null : ZONES.slice(at, at + lower.length);
}

/**
 * The computer's zone, canonical: the one the native side read from the system when the zone data
 * knows it (the webview's ICU lacks newer zones and would answer UTC for them), else the platform's
 * default zone, else "UTC".
 */
export function localZone() {
  const system = canonicalZone(globalThis.__ORLIMO__?.systemZone);
  if (system) return system;
  let tz;
  try {
    tz = new Intl.DateTimeFormat().resolvedOptions().timeZone;
  } catch {
    tz = undefined;
  }
  return canonicalZone(tz) ?? 'UTC';
}

/** All zone identifiers, "UTC" first, then by code units (a copy: the list itself is kept). */
export function allZones() {
  return ['UTC', ...zoneList()];
}

/** "+05:30", "-0530", "+08:05:43", or "Z" for zero with `z`. */
export function formatOffset(sec, { colon = true, z = false } = {}) {
  if (z && sec === 0) return 'Z';
  const a = Math.abs(sec);
  const two = (n) => (n < 10 ? `0${n}` : `${n}`);
  const sep = colon ? ':' : '';
  const s = a % SEC_PER_MIN;
  return `${sec < 0 ? '-' : '+'}${two(Math.floor(a / SEC_PER_HOUR))}${sep}${two(Math.floor((a % SEC_PER_HOUR) / SEC_PER_MIN))}${s ? sep + two(s) : ''}`;
}

/** "UTC", "UTC+8", "UTC+5:30", "UTC−4:30" (true minus sign); seconds are left out. */
export function gmtLabel(sec) {
  if (sec === 0) return 'UTC';
  const a = Math.abs(sec);
  const m = Math.floor((a % SEC_PER_HOUR) / SEC_PER_MIN);
  return `UTC${sec < 0 ? '\u2212' : '+'}${Math.floor(a / SEC_PER_HOUR)}${m ? ':' + String(m).padStart(2, '0') : ''}`;
}

/** Display name: the last part of the identifier with spaces for low lines; "UTC" for UTC. */
export function cityName(zone) {
  if (isUtc(zone)) return 'UTC';
  return String(zone).slice(String(zone).lastIndexOf('/') + 1).replace(/_/g, ' ');
}

// ---------------------------------------------------------------------------------------------
// English short names (CLDR's, asked of Intl when the zone data is built)

// Per zone and offset, the names it has had, from the second each began: [[from, name], …], the first
// from the dawn of time; an empty name where there is none. Read from SHORT_NAMES for each zone asked.
const SHORT_NAMES_OF = new Map();

function shortNamesOf(zone) {
  let names = SHORT_NAMES_OF.get(zone);
  if (names) return names;
  names = new Map();
  const at = SHORT_NAMES.indexOf(`;${zone}=`);
  if (at >= 0) {
    const start = at + zone.length + 2;
    for (const group of SHORT_NAMES.slice(start, SHORT_NAMES.indexOf(';', start)).split(',')) {
      const [head, ...later] = group.split('>');
      const colon = head.indexOf(':');
      const runs = [[-Infinity, head.slice(colon + 1)]];
      for (const run of later) {
        const c = run.indexOf(':');
        runs.push([parseInt(run.slice(0, c), 36), run.slice(c + 1)]);
      }
      names.set(parseInt(head.slice(0, colon), 36), runs);
    }
  }
  if (SHORT_NAMES_OF.size >= MAX_CANONICAL) SHORT_NAMES_OF.clear();
  SHORT_NAMES_OF.set(zone, names);
  return names;
}

/** A short English zone name of 2 to 5 capital letters ("EST", "GMT"), or null. */
export function zoneAbbr(ms, zone) {
  if (isUtc(zone)) return 'UTC';
  const canon = canonicalZone(zone);
  if (canon === null) return null;
  if (canon === 'UTC') return 'UTC';
  if (!Number.isFinite(ms) || Math.abs(ms) > 8.64e15) return null;
  const runs = shortNamesOf(canon).get(offsetSeconds(ms, canon));
  if (!runs) return null;
  const sec = Math.floor(ms / MS_PER_SEC);
  let name = '';
  for (const [from, n] of runs) {
    if (from > sec) break;
    name = n;
  }
  return name || null;
}
