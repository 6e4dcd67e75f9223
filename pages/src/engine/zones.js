// Zone arithmetic: wall-clock fields and offsets of instants, wall times read back into instants,
// canonical zone names, short names and offset labels, and the ranked zone search of the picker.
//
// Offsets, the zone list and canonical names come from the IANA database compiled into
// gen/zones-data.js at build time, not from Intl: the webview's ICU carries 2022 rules and names.
// Intl only supplies the English short names that CLDR alone knows ("EST", "GMT").
import { ALPHA, EPOCH_BASE, ZONES, ZONE_TABLE, TABLES, LINKS } from './gen/zones-data.js';
import { daysFromCivil, parseRule, ruleOffset } from './zones-rule.js';

export const WEEKDAY = { Sun: 0, Mon: 1, Tue: 2, Wed: 3, Thu: 4, Fri: 5, Sat: 6 };

/** Extra search words per zone. */
export const ALIASES = {
  'Asia/Shanghai': 'beijing china prc cst shenzhen guangzhou hangzhou chengdu 北京 上海 中国 深圳 广州 杭州 成都 北京时间',
  'Asia/Hong_Kong': 'hk hkt 香港',
  'Asia/Taipei': 'taiwan 台北 台湾',
  'Asia/Tokyo': 'japan jst osaka 东京 日本',
  'Asia/Seoul': 'korea kst 首尔 韩国',
  'Asia/Singapore': 'sg sgt 新加坡',
  'Asia/Kolkata': 'india ist mumbai delhi bangalore bengaluru 印度',
  'Asia/Dubai': 'uae 迪拜',
  'Europe/London': 'uk britain england bst 伦敦 英国',
  'Europe/Paris': 'france cet cest 巴黎 法国',
  'Europe/Berlin': 'germany cet cest 柏林 德国',
  'Europe/Moscow': 'russia msk 莫斯科',
  'America/New_York': 'nyc eastern us east boston washington 纽约 美东',
  'America/Chicago': 'central us 芝加哥',
  'America/Denver': 'mountain us',
  'America/Los_Angeles': 'la sf san francisco seattle california pacific silicon valley 洛杉矶 旧金山 美西',
  'America/Toronto': 'canada 多伦多',
  'America/Sao_Paulo': 'brazil 圣保罗',
  'Australia/Sydney': 'australia aest aedt 悉尼',
  UTC: 'gmt zulu z coordinated universal',
};

/** The answer to an empty search, in this order; these zones also rank a little higher. */
export const POPULAR = [
  'UTC', 'Asia/Shanghai', 'Asia/Tokyo', 'Asia/Singapore', 'Asia/Kolkata', 'Europe/London',
  'Europe/Berlin', 'America/New_York', 'America/Chicago', 'America/Los_Angeles', 'Australia/Sydney',
];

const SEC_PER_DAY = 86400;
const MS_PER_SEC = 1000;
const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

// ---------------------------------------------------------------------------------------------
// Calendar arithmetic (proleptic Gregorian, astronomical years)

/** Epoch milliseconds of calendar fields read as UTC. */
export function utcMs(year, month, day, hour = 0, minute = 0, second = 0, ms = 0) {
  return (daysFromCivil(year, month, day) * SEC_PER_DAY + hour * 3600 + minute * 60 + second) * MS_PER_SEC + ms;
}

const isLeap = (y) => (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;

export function daysInMonth(year, month) {
  return month === 2 && isLeap(year) ? 29 : MONTH_DAYS[month - 1];
}

// Calendar fields of a count of seconds since the epoch (Howard Hinnant's civil_from_days).
function fieldsOf(sec) {
  const days = Math.floor(sec / SEC_PER_DAY);
  const rest = sec - days * SEC_PER_DAY;
  const z = days + 719468;
  const era = Math.floor(z / 146097);
  const doe = z - era * 146097;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const month = mp < 10 ? mp + 3 : mp - 9;
  return {
    year: yoe + era * 400 + (month <= 2 ? 1 : 0),
    month,
    day: doy - Math.floor((153 * mp + 2) / 5) + 1,
    hour: Math.floor(rest / 3600),
    minute: Math.floor((rest % 3600) / 60),
    second: rest % 60,
    weekday: (((days + 4) % 7) + 7) % 7, // 1970-01-01 was a Thursday
  };
}

// ---------------------------------------------------------------------------------------------
// Zone data

const NAMES = ZONES.split(' ');
const LISTED = ['UTC', ...NAMES];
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

// Lower-cased name → canonical identifier, for every listed zone and every link.
const byLowerName = new Map();
for (const name of NAMES) byLowerName.set(name.toLowerCase(), name);
for (const entry of LINKS.split(' ')) {
  const [alias, target] = entry.split('>');
  byLowerName.set(alias.toLowerCase(), target === '' ? 'UTC' : NAMES[parseInt(target, 36)]);
}
byLowerName.set('utc', 'UTC');

const tableOfZone = new Map();
{
  let i = 0;
  for (const n of numbers(ZONE_TABLE)) tableOfZone.set(NAMES[i++], n);
}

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

function tableFor(zone) {
  const index = tableOfZone.get(zone);
  if (index === undefined) return null;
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
  return fieldsOf(sec + offsetSeconds(ms, zone));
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

/** The canonical identifier of a zone name (any ASCII case; links resolved), or null. */
export function canonicalZone(zone) {
  if (typeof zone !== 'string') return null;
  const name = zone.trim();
  if (!name) return null;
  if (UTC_NAME.test(name)) return 'UTC';
  // Only ASCII letters fold: the database's names are ASCII, and Unicode case mapping would let
  // "\u212A" (Kelvin sign) stand for "k".
  return byLowerName.get(name.replace(/[A-Z]/g, (c) => c.toLowerCase())) ?? null;
}

/** The computer's zone: the platform's default zone, canonical, or "UTC". */
export function localZone() {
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
  return LISTED.slice();
}

/** "+05:30", "-0530", "+08:05:43", or "Z" for zero with `z`. */
export function formatOffset(sec, { colon = true, z = false } = {}) {
  if (z && sec === 0) return 'Z';
  const a = Math.abs(sec);
  const two = (n) => String(n).padStart(2, '0');
  const sep = colon ? ':' : '';
  const s = a % 60;
  return `${sec < 0 ? '-' : '+'}${two(Math.floor(a / 3600))}${sep}${two(Math.floor((a % 3600) / 60))}${s ? sep + two(s) : ''}`;
}

/** "UTC", "UTC+8", "UTC+5:30", "UTC−4:30" (true minus sign); seconds are left out. */
export function gmtLabel(sec) {
  if (sec === 0) return 'UTC';
  const a = Math.abs(sec);
  const m = Math.floor((a % 3600) / 60);
  return `UTC${sec < 0 ? '\u2212' : '+'}${Math.floor(a / 3600)}${m ? ':' + String(m).padStart(2, '0') : ''}`;
}

/** Display name: the last part of the identifier with spaces for low lines; "UTC" for UTC. */
export function cityName(zone) {
  if (isUtc(zone)) return 'UTC';
  return String(zone).slice(String(zone).lastIndexOf('/') + 1).replace(/_/g, ' ');
}

// ---------------------------------------------------------------------------------------------
// English short names (CLDR, through Intl)

const SHORT_NAME = /^[A-Z]{2,5}$/;
const nameFormatters = new Map(); // zone → Intl.DateTimeFormat, or null when Intl does not know it
const linkedNames = new Map(); // zone → names that lead to it, tried when Intl lacks the primary name

function namesFor(zone) {
  if (!linkedNames.size) {
    for (const entry of LINKS.split(' ')) {
      const [alias, target] = entry.split('>');
      const to = target === '' ? 'UTC' : NAMES[parseInt(target, 36)];
      if (!linkedNames.has(to)) linkedNames.set(to, []);
      linkedNames.get(to).push(alias);
    }
  }
  return [zone, ...(linkedNames.get(zone) ?? [])];
}

function nameFormatter(zone) {
  if (nameFormatters.has(zone)) return nameFormatters.get(zone);
  let fmt = null;
  // A stale ICU may know a zone only by an older name ("Europe/Kiev").
  for (const name of namesFor(zone)) {
    try {
      fmt = new Intl.DateTimeFormat('en-US', {
        timeZone: name, timeZoneName: 'short', hourCycle: 'h23', era: 'short',
        year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric', second: 'numeric',
      });
      break;
    } catch {
      fmt = null;
    }
  }
  nameFormatters.set(zone, fmt);
  return fmt;
}

// Intl's rules can be years older than the database's; a name is only given when Intl's own offset
// at the instant agrees with the database, so a stale "CDT" never labels a zone that has dropped
// daylight saving.
function intlShortName(fmt, ms) {
  const p = {};
  for (const { type, value } of fmt.formatToParts(ms)) p[type] = value;
  let year = Number(p.year);
  if (p.era === 'BC' || p.era === 'B') year = 1 - year;
  const wall = utcMs(year, Number(p.month), Number(p.day), Number(p.hour) % 24, Number(p.minute), Number(p.second));
  return { name: p.timeZoneName, offset: (wall - Math.floor(ms / MS_PER_SEC) * MS_PER_SEC) / MS_PER_SEC };
}

/** A short English zone name of 2 to 5 capital letters ("EST", "GMT"), or null. */
export function zoneAbbr(ms, zone) {
  if (isUtc(zone)) return 'UTC';
  const canon = canonicalZone(zone);
  if (canon === null) return null;
  if (canon === 'UTC') return 'UTC';
  const fmt = nameFormatter(canon);
  if (!fmt || !Number.isFinite(ms) || Math.abs(ms) > 8.64e15) return null;
  try {
    const { name, offset } = intlShortName(fmt, ms);
    return SHORT_NAME.test(name) && offset === offsetSeconds(ms, canon) ? name : null;
  } catch {
    return null;
  }
}

// ---------------------------------------------------------------------------------------------
// Search

const OFFSET_QUERY = /^(?:utc|gmt)?([+\-\u2212])(\d{1,2})(?::?(\d{2}))?$/;

/** An offset typed into a search ("utc+8", "+0530", "gmt-3:30"), in seconds, or null. */
export function queryOffset(q) {
  const m = OFFSET_QUERY.exec(q);
  if (m) {
    const sec = Number(m[2]) * 3600 + Number(m[3] ?? 0) * 60;
    return m[1] === '+' ? sec : -sec || 0;
  }
  return q === 'utc' || q === 'gmt' ? 0 : null;
}

let searchIndex = null;

// Built once: per zone its lower-cased city and identifier, alias words, popularity and its rank in
// the default collation order (UCA root: punctuation before letters, case ignored at first).
function buildSearchIndex() {
  const aliasOf = new Map();
  for (const [zone, words] of Object.entries(ALIASES)) {
    const canon = canonicalZone(zone);
    if (canon !== null) aliasOf.set(canon, words);
  }
  const collator = new Intl.Collator('en');
  const order = [...LISTED].sort(collator.compare);
  const rank = new Map(order.map((z, i) => [z, i]));
  const popular = new Set(POPULAR.map(canonicalZone));
  return LISTED.map((zone) => {
    const text = aliasOf.get(zone) ?? '';
    return {
      zone,
      city: cityName(zone).toLowerCase(),
      id: zone.toLowerCase(),
      aliasText: text,
      aliasWords: text ? text.split(' ') : [],
      bonus: popular.has(zone) ? 5 : 0,
      rank: rank.get(zone),
    };
  });
}

const ABBR_QUERY = /^[a-z]{1,5}$/;

// The picker searches at one instant keystroke after keystroke; the short names at that instant
// (an Intl call per zone, the costly part of a search) are kept until another instant is asked.
let abbrAt = NaN;
const abbrCache = new Map();

function searchAbbr(at, zone) {
  if (at !== abbrAt) {
    abbrAt = at;
    abbrCache.clear();
  }
  let name = abbrCache.get(zone);
  if (name === undefined) {
    name = zoneAbbr(at, zone)?.toLowerCase() ?? null;
    abbrCache.set(zone, name);
  }
  return name;
}

/** Zone identifiers matching a search text, best first; offsets and short names judged at `at`. */
export function searchZones(query, at = Date.now(), limit = 60) {
  const q = String(query ?? '').trim().toLowerCase();
  if (!q) return POPULAR.map(canonicalZone).filter((z) => z !== null);
  searchIndex ??= buildSearchIndex();
  const off = queryOffset(q.replace(/\s/g, ''));
  const abbrQuery = ABBR_QUERY.test(q);
  const hits = [];
  for (const e of searchIndex) {
    let score = 0;
    if (e.city === q) score = 100;
    else if (e.city.startsWith(q)) score = 80;
    else if (e.aliasWords.includes(q)) score = 90;
    else if (e.aliasText.includes(q)) score = 60;
    else if (e.id.includes(q)) score = 50;
    if (score === 0 && abbrQuery && searchAbbr(at, e.zone) === q) score = 70;
    if (score === 0 && off !== null && offsetSeconds(at, e.zone) === off) score = 40;
    if (score) hits.push({ e, score: score + e.bonus });
  }
  hits.sort((a, b) => b.score - a.score || a.e.rank - b.e.rank);
  return hits.slice(0, limit).map((h) => h.e.zone);
}
