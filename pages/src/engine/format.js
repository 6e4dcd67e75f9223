// Rendering of an instant (BigInt nanoseconds since the epoch): ISO 8601 in UTC, the wall clock in a
// zone with its offset and names, epoch counts, a relative phrase, and the copy rows of the card.
import { wallTime, offsetSeconds, zoneAbbr, formatOffset, gmtLabel, isUtc } from './zones.js';
import { fieldsOfSeconds } from './calendar.js';
import { NS_PER_SEC, NS_PER_MS, NS_PER_US, MS_PER_SEC } from './units.js';

export const WD3 = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
export const WD_LONG = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
export const MON3 = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
export const MON_LONG = [
  'January', 'February', 'March', 'April', 'May', 'June',
  'July', 'August', 'September', 'October', 'November', 'December',
];

const big = (n) => (typeof n === 'bigint' ? n : BigInt(n));
// Fields of a date and a clock (0 to 99): padStart's general path was a hot spot of the filter.
const two = (n) => (n < 10 ? `0${n}` : `${n}`);

/** Quotient of two integers (BigInt; numbers are converted) rounded toward negative infinity. */
export function floorDiv(a, b) {
  a = big(a);
  b = big(b);
  const q = a / b;
  return a % b !== 0n && (a < 0n) !== (b < 0n) ? q - 1n : q;
}

/** Epoch milliseconds (a number: every in-range instant's milliseconds are exact in a double). */
export function toMs(ns) {
  return Number(floorDiv(ns, NS_PER_MS));
}

/** "2024", "0999"; outside 0–9999 the expanded form "+010000", "-000001". */
export function year4(y) {
  if (y >= 1000 && y <= 9999) return String(y);
  if (y >= 0 && y <= 9999) return String(y).padStart(4, '0');
  return (y < 0 ? '-' : '+') + String(Math.abs(y)).padStart(6, '0');
}

/** ".123", ".123400", ".000000001", or "" on a whole second. */
export function fraction(ns) {
  ns = big(ns);
  const n = ns - floorDiv(ns, NS_PER_SEC) * NS_PER_SEC;
  if (n === 0n) return '';
  const len = n % NS_PER_MS === 0n ? 3 : n % NS_PER_US === 0n ? 6 : 9;
  return '.' + String(n).padStart(9, '0').slice(0, len);
}

// The same from the epoch milliseconds (floored, a safe integer) and the nanoseconds past them
// (0–999,999), in plain numbers: BigInt arithmetic was a fair part of the filter's formatting.
function fractionOf(ms, subMs) {
  const n = (ms - Math.floor(ms / MS_PER_SEC) * MS_PER_SEC) * 1000000 + subMs;
  if (n === 0) return '';
  if (n % 1000000 === 0) return `.${zeros(n / 1000000, 3)}`;
  if (n % 1000 === 0) return `.${zeros(n / 1000, 6)}`;
  return `.${zeros(n, 9)}`;
}

const ZEROS = '000000000';
// n (0 ≤ n < 10^width) in `width` digits.
const zeros = (n, width) => {
  const s = String(n);
  return s.length < width ? ZEROS.slice(0, width - s.length) + s : s;
};

const ymd = (w) => `${year4(w.year)}-${two(w.month)}-${two(w.day)}`;
const hms = (w) => `${two(w.hour)}:${two(w.minute)}:${two(w.second)}`;

/** ISO 8601 in UTC: "2024-11-05T08:00:00.123Z". */
export function isoUtc(ns) {
  const w = wallTime(toMs(ns), 'UTC');
  return `${ymd(w)}T${hms(w)}${fraction(ns)}Z`;
}

/** ISO 8601 with the offset of `zone`, "Z" in UTC: the one text a filter writes per line. */
export function isoIn(ns, zone) {
  ns = big(ns);
  // One division gives the milliseconds and the nanoseconds past them, and the zone is looked up once.
  let msBig = ns / NS_PER_MS;
  let subMs = Number(ns - msBig * NS_PER_MS);
  if (subMs < 0) {
    msBig -= 1n;
    subMs += 1000000;
  }
  const ms = Number(msBig);
  const off = offsetSeconds(ms, zone);
  const local = Math.floor(ms / MS_PER_SEC) + off;
  const frac = Number.isSafeInteger(ms) ? fractionOf(ms, subMs) : fraction(ns);
  return `${minuteHead(local)}${two(local - Math.floor(local / 60) * 60)}${frac}${off === 0 && isUtc(zone) ? 'Z' : formatOffset(off)}`;
}

// "2024-11-05T08:00:" by local minute (the wall clock's, so any zone's): the lines of a log mostly fall
// in a few minutes, and the calendar fields of each line were most of the filter's formatting. Bounded,
// as any instant may come.
const HEADS = new Map();
const MAX_HEADS = 4096;

function minuteHead(local) {
  const minute = Math.floor(local / 60);
  let head = HEADS.get(minute);
  if (head === undefined) {
    const w = fieldsOfSeconds(minute * 60);
    head = `${ymd(w)}T${two(w.hour)}:${two(w.minute)}:`;
    if (HEADS.size >= MAX_HEADS) HEADS.clear();
    HEADS.set(minute, head);
  }
  return head;
}

/** Every text the views show of the instant in `zone` (a `ZoneView`). */
export function inZone(ns, zone, { hour12 = false } = {}) {
  const ms = toMs(ns);
  const w = wallTime(ms, zone);
  const off = offsetSeconds(ms, zone);
  const frac = fraction(ns);
  const date = ymd(w);
  const time24 = hms(w);
  const time = hour12 ? `${w.hour % 12 || 12}:${two(w.minute)}:${two(w.second)}` : time24;
  const ampm = hour12 ? (w.hour < 12 ? 'AM' : 'PM') : '';
  const offset = formatOffset(off);
  return {
    zone,
    offset,
    gmt: gmtLabel(off),
    abbr: zoneAbbr(ms, zone),
    date,
    time,
    frac,
    ampm,
    dateLong: `${WD3[w.weekday]}, ${MON3[w.month - 1]} ${w.day}, ${w.year}`,
    dateFull: `${WD_LONG[w.weekday]}, ${MON_LONG[w.month - 1]} ${w.day}, ${w.year}`,
    short: `${MON3[w.month - 1]} ${w.day}, ${time}${ampm ? ' ' + ampm : ''}`,
    iso: `${date}T${time24}${frac}${formatOffset(off, { z: isUtc(zone) })}`,
    sql: `${date} ${time24}${frac}`,
    rfc2822: `${WD3[w.weekday]}, ${two(w.day)} ${MON3[w.month - 1]} ${w.year} ${time24} ${formatOffset(off, { colon: false })}`,
    dayKey: w.year * 10000 + w.month * 100 + w.day,
  };
}

/** The instant in seconds, milliseconds, microseconds and nanoseconds, each floored, as text. */
export function epochs(ns) {
  ns = big(ns);
  return {
    s: String(floorDiv(ns, NS_PER_SEC)),
    ms: String(floorDiv(ns, NS_PER_MS)),
    us: String(floorDiv(ns, NS_PER_US)),
    ns: String(ns),
  };
}

// Upper bounds (seconds, exclusive) of each unit's range, and the unit's length in seconds.
const RELATIVE_UNITS = [
  [2700, 'minute', 60],
  [64800, 'hour', 3600],
  [2246400, 'day', 86400],
  [27648000, 'month', 86400 * 30.44],
  [Infinity, 'year', 86400 * 365.25],
];
// What Intl.RelativeTimeFormat("en", {numeric: "auto"}) says for one unit ahead or back.
const ONE = {
  day: ['tomorrow', 'yesterday'],
  month: ['next month', 'last month'],
  year: ['next year', 'last year'],
};
const grouped = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, ',');

/** "now", "in 3 hours", "yesterday", "in 1,000 years": the instant seen from `now` (epoch ms). */
export function relative(ns, now) {
  const d = (toMs(ns) - (now ?? Date.now())) / 1000;
  const a = Math.abs(d);
  if (a < 5) return 'now';
  let unit = 'second';
  let size = 1;
  if (a >= 45) [, unit, size] = RELATIVE_UNITS.find(([below]) => a < below);
  // Math.round takes halves toward +∞ (-1.5 → -1), as the phrases should.
  const count = Math.round(d / size);
  const n = Math.abs(count);
  if (n === 1 && ONE[unit]) return ONE[unit][count > 0 ? 0 : 1];
  const words = `${grouped(n)} ${unit}${n === 1 ? '' : 's'}`;
  return count > 0 ? `in ${words}` : `${words} ago`;
}

/** The eight copy rows of the card; `display` is the `ZoneView` of the zone the card shows. */
export function copyRows(ns, display) {
  const e = epochs(ns);
  const utc = isUtc(display.zone);
  return [
    { id: 's', label: 'Unix seconds', value: e.s },
    { id: 'ms', label: 'Milliseconds', value: e.ms },
    { id: 'us', label: 'Microseconds', value: e.us },
    { id: 'ns', label: 'Nanoseconds', value: e.ns },
    { id: 'iso-utc', label: 'ISO 8601 UTC', value: isoUtc(ns) },
    { id: 'iso', label: utc ? 'ISO 8601 UTC' : `ISO 8601 ${display.offset}`, value: display.iso },
    { id: 'rfc2822', label: 'RFC 2822', value: display.rfc2822 },
    { id: 'sql', label: 'SQL datetime', value: display.sql },
  ];
}
