// The POSIX TZ rule that a TZif footer gives for instants past the zone's last listed transition
// ("EST5EDT,M3.2.0,M11.1.0", "<+0330>-3:30", "IST-2IDT,M3.4.4/26,M10.5.0"). Shared by the zone
// generator (to drop transitions the rule reproduces) and by the engine (to evaluate it).
import { civilFromDays, daysFromCivil, daysInMonth, isLeap, weekdayOfDays } from './calendar.js';
import { SEC_PER_DAY, SEC_PER_HOUR, SEC_PER_MIN } from './units.js';

const NAME = /^(?:[A-Za-z]{3,}|<[+\-0-9A-Za-z]+>)/;
const TIME = /^([+-]?)(\d{1,3})(?::(\d{1,2}))?(?::(\d{1,2}))?/;
const DATE = /^(?:M(\d{1,2})\.(\d)\.(\d)|J(\d{1,3})|(\d{1,3}))/;
const CHANGE_TIME = 2 * SEC_PER_HOUR; // the POSIX default: 02:00 local time

function readTime(s, i) {
  const m = TIME.exec(s.slice(i));
  if (!m) return null;
  const sec = Number(m[2]) * SEC_PER_HOUR + Number(m[3] || 0) * SEC_PER_MIN + Number(m[4] || 0);
  return { sec: m[1] === '-' ? -sec : sec, end: i + m[0].length };
}

function readDate(s, i) {
  const m = DATE.exec(s.slice(i));
  if (!m) return null;
  let end = i + m[0].length;
  let time = CHANGE_TIME;
  if (s[end] === '/') {
    const t = readTime(s, end + 1);
    if (!t) return null;
    time = t.sec;
    end = t.end;
  }
  const date = m[1] !== undefined
    ? { kind: 'M', month: Number(m[1]), week: Number(m[2]), wday: Number(m[3]) }
    : m[4] !== undefined ? { kind: 'J', n: Number(m[4]) } : { kind: 'n', n: Number(m[5]) };
  return { date, time, end };
}

/**
 * Parses a POSIX TZ string into { std, dst, start, end } (offsets in seconds east of UTC; start and
 * end absent for a zone without daylight saving), or null when the text is not a rule.
 */
export function parseRule(text) {
  if (typeof text !== 'string' || !text) return null;
  let i = 0;
  const name = () => {
    const m = NAME.exec(text.slice(i));
    if (!m) return false;
    i += m[0].length;
    return true;
  };
  if (!name()) return null;
  const so = readTime(text, i);
  if (!so) return null;
  i = so.end;
  const std = -so.sec || 0; // POSIX counts west of Greenwich as positive
  if (i === text.length) return { std, dst: std };
  if (!name()) return null;
  let dst = std + SEC_PER_HOUR;
  if (text[i] !== ',' && i < text.length) {
    const d = readTime(text, i);
    if (!d) return null;
    dst = -d.sec || 0;
    i = d.end;
  }
  let start = { date: { kind: 'M', month: 3, week: 2, wday: 0 }, time: CHANGE_TIME };
  let end = { date: { kind: 'M', month: 11, week: 1, wday: 0 }, time: CHANGE_TIME };
  if (i < text.length) {
    if (text[i] !== ',') return null;
    start = readDate(text, i + 1);
    if (!start || text[start.end] !== ',') return null;
    end = readDate(text, start.end + 1);
    if (!end || end.end !== text.length) return null;
  }
  return { std, dst, start: { date: start.date, time: start.time }, end: { date: end.date, time: end.time } };
}

// Local day (days since the epoch) on which a rule date falls in year y.
function ruleDay(date, y) {
  const jan1 = daysFromCivil(y, 1, 1);
  if (date.kind === 'J') return jan1 + date.n - 1 + (isLeap(y) && date.n >= 60 ? 1 : 0);
  if (date.kind === 'n') return jan1 + date.n;
  const first = daysFromCivil(y, date.month, 1);
  let day = first + ((date.wday - weekdayOfDays(first) + 7) % 7) + (date.week - 1) * 7;
  const monthLen = daysInMonth(y, date.month);
  while (day >= first + monthLen) day -= 7; // week 5 means the last such weekday
  return day;
}

/**
 * The rule's changes in year y as [[utcSeconds, offset], …] in time order: daylight time begins at
 * the start date's local standard time and ends at the end date's local daylight time.
 */
export function ruleChanges(rule, y) {
  if (!rule.start) return [];
  const on = (ruleDay(rule.start.date, y) * SEC_PER_DAY + rule.start.time) - rule.std;
  const off = (ruleDay(rule.end.date, y) * SEC_PER_DAY + rule.end.time) - rule.dst;
  return on < off ? [[on, rule.dst], [off, rule.std]] : [[off, rule.std], [on, rule.dst]];
}

// Every reading of a wall time asks for the offset several times, each over three years of changes:
// what a rule gives for a year is kept, a few decades of years at most per rule.
const MAX_YEARS_KEPT = 64;

function keptPerYear(cache, rule, y, make) {
  let years = cache.get(rule);
  if (years === undefined) {
    years = new Map();
    cache.set(rule, years);
  }
  let value = years.get(y);
  if (value === undefined) {
    value = make(rule, y);
    if (years.size >= MAX_YEARS_KEPT) years.clear();
    years.set(y, value);
  }
  return value;
}

const CHANGES = new WeakMap();
const changesOf = (rule, y) => keptPerYear(CHANGES, rule, y, ruleChanges);

// The changes of three years around y, flat ([utcSeconds, offset, …] in year order).
const WINDOWS = new WeakMap();
const windowOf = (rule, y) => keptPerYear(WINDOWS, rule, y, () => {
  const flat = [];
  for (let yy = y - 1; yy <= y + 1; yy++) for (const [at, off] of changesOf(rule, yy)) flat.push(at, off);
  return flat;
});

// The window of the year last asked, with the instants whose standard time falls in that year: the
// stamps of a log mostly share a year, and finding the year from the instant cost more than the rest.
let lastWindow = { rule: null, from: 0, to: 0, flat: null };

function yearWindow(rule, t) {
  // The changes of the neighbouring years are needed too: a change time may run past midnight
  // ("/25"), and a rule that keeps daylight time all year ends it after the year's last instant.
  const y = civilFromDays(Math.floor((t + rule.std) / SEC_PER_DAY)).year;
  const from = daysFromCivil(y, 1, 1) * SEC_PER_DAY - rule.std;
  const to = daysFromCivil(y + 1, 1, 1) * SEC_PER_DAY - rule.std;
  lastWindow = { rule, from, to, flat: windowOf(rule, y) };
  return lastWindow.flat;
}

/** Offset in seconds east of UTC that the rule puts in force at the instant t (seconds). */
export function ruleOffset(rule, t) {
  if (!rule.start) return rule.std;
  const flat = rule === lastWindow.rule && t >= lastWindow.from && t < lastWindow.to ? lastWindow.flat : yearWindow(rule, t);
  // The latest change at or before t; of two at the same instant, the later one listed.
  let found = false;
  let bestAt = 0;
  let offset = rule.std;
  for (let i = 0; i < flat.length; i += 2) {
    const at = flat[i];
    if (at <= t && (!found || at >= bestAt)) {
      found = true;
      bestAt = at;
      offset = flat[i + 1];
    }
  }
  return offset;
}
