// The timestamp engine's entry: decides which instants a piece of selected text stands for.
// Recognisers are tried in the order of FORMATS on the whole text, then LOCALE_FORMATS; longer text is
// searched with EXTRACT, and where that finds nothing, with the log-line finders of logs.js.
import { canonicalZone, localZone } from './zones.js';
import { normalize, lastWasPlain, fromChinese } from './normalize.js';
import { fmtJapanese, fmtKorean, fromChineseExtras, KO_ASCII_MARK } from './cjk.js';
import { logFinders, finderPattern, scanLine, isSpace, READ, WEEKDAY_BEFORE } from './logs.js';
import { otherEpochs } from './epochs.js';
import { fmtAsn1, fmtIsoWeek, fmtOracle, fmtCode, fromJapaneseEra, fromLocaleWords } from './families.js';
import { NS_PER_MS } from './units.js';
import {
  UNITS,
  UNIT_NS,
  UNIT_SHORT,
  UNIT_LABEL,
  MON,
  WD,
  TIME,
  inRange,
  plausible,
  monthNum,
  expandYear,
  makeFields,
  parseZoneTail,
  dateCandidate,
  single,
  zoneAfter,
  withAssumedYear,
} from './fields.js';

// The building blocks are part of the engine's public face too.
export * from './normalize.js';
export * from './fields.js';
export { fmtJapanese, fmtKorean, fromChineseExtras } from './cjk.js';

// A selection longer than this is not a timestamp someone meant to convert.
const MAX_TEXT = 2000;
// Whole-text reading only for short texts; longer ones are searched.
const MAX_WHOLE = 160;
// A timestamp found in more text than this may be incidental, so it never pops up unasked.
const MAX_CONFIDENT_CONTEXT = 80;
const MAX_DIGITS = 22;
const MAX_MS = 8.64e15;

const re = (parts, flags = 'i') =>
  new RegExp(parts.map((p) => (p instanceof RegExp ? p.source : p)).join(''), flags);

// Each pattern is built on its first call: `orlimo convert` starts an interpreter for each run, where
// building them all costs every run more than the one or two a text is read with.
const lazily = (build) => {
  let made = null;
  return () => (made ??= build());
};

export const RE = {
  ymd: lazily(() =>
    re([
      '^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})(?:(?:\\s+at\\s+|t|\\s+|\\s*,\\s*|_)', TIME, ')?(.*)$',
    ]),
  ),
  isoBasic: lazily(() => /^(\d{4})(\d{2})(\d{2})t(\d{2})(\d{2})(\d{2})?(?:[.,](\d{1,9}))?(.*)$/i),
  dayFirst: lazily(() =>
    re([
      '^(?:', WD, '\\s*,?\\s*)?(\\d{1,2})(?:st|nd|rd|th)?[\\s\\-/]+', MON,
      '[\\s\\-/,]+(\\d{4}|\\d{2}(?!:))(?:(?:\\s+at\\s+|\\s*,\\s*|\\s+|:|t)', TIME, ')?(.*)$',
    ]),
  ),
  unixDate: lazily(() =>
    re([
      '^(?:', WD, '\\s+)?', MON, '\\s+(\\d{1,2})\\s+', TIME,
      '(?:\\s+([a-z]{1,5}|[+-]\\d{2}:?\\d{2}))?\\s+(\\d{4})$',
    ]),
  ),
  monthFirst: lazily(() =>
    re([
      '^(?:', WD, '\\s*,?\\s*)?', MON, '\\s+(\\d{1,2})(?:st|nd|rd|th)?(?:\\s*,?\\s*(\\d{4}))?',
      '(?:(?:\\s+at\\s+|\\s*@\\s*|\\s*,?\\s+|t)', TIME, ')?(.*)$',
    ]),
  ),
  yearLast: lazily(() =>
    re([
      '^(\\d{1,2})([/.\\-])(\\d{1,2})\\2(\\d{4})(?:(?:\\s+at\\s+|\\s+|\\s*,\\s*|t)', TIME, ')?(.*)$',
    ]),
  ),
  // Month word, day and time with the year last, and a zone before the year, after it, or both.
  timeBeforeYear: lazily(() =>
    re([
      '^(?:', WD, ',?\\s+)?', MON, '\\s+(\\d{1,2})\\s+', TIME,
      '(?:\\s+((?:utc|gmt)\\s?[+\\-\u2212]\\d{1,2}(?::?\\d{2})?|[a-z]{1,5}|[+\\-\u2212]\\d{2}:?\\d{2}))?',
      '\\s+(\\d{4})(?!\\d)(.*)$',
    ]),
  ),
  // date(1) in the en_GB locale, the day before the month: "Fri 17 Mar 14:05:09 GMT 2023".
  dayTimeYear: lazily(() =>
    re([
      '^(?:', WD, ',?\\s+)?(\\d{1,2})\\.?\\s+', MON, '\\s+', TIME,
      '(?:\\s+((?:utc|gmt)\\s?[+\\-\u2212]\\d{1,2}(?::?\\d{2})?|[a-z]{1,5}|[+\\-\u2212]\\d{2}:?\\d{2}))?',
      '\\s+(\\d{4})(?!\\d)(.*)$',
    ]),
  ),
  number: lazily(() => /^([+-])?(\d+)(?:\.(\d+))?$/),
  objectId: lazily(() => /^(?:objectid\(\s*["']?)?([0-9a-f]{24})(?:["']?\s*\))?$/i),
  uuid: lazily(() =>
    /^([0-9a-f]{8})-([0-9a-f]{4})-([0-9a-f])([0-9a-f]{3})-([89ab][0-9a-f]{3})-([0-9a-f]{12})$/i,
  ),
  ulid: lazily(() => /^[0-7][0-9a-hjkmnp-tv-z]{25}$/i),
};

const GROUPED = /^(\d{1,3})((?:[,_ ]\d{3})+)$/;
const LEADING_ZEROS = /^0+(?=\d)/;
const NOW_WORD = /^(now|现在)$/i;
const CLF_START = /^\d{1,2}\/[a-z]{3}\/\d{4}:/i;
const RFC2822_START = /^[a-z]{3},/i;
const JS_DATE_START = /^[a-z]{3} [a-z]{3} \d{2} \d{4} /i;
const CHINESE_DATE_MARK = /[年月日时点分秒]/;
const CHINESE_DAY_MARK = /[年月日]/;
const HAN = /[\u3007\u4e00-\u9fff]/; // 〇 and the unified ideographs
const JAVA_ZONE = /^gmt[+-]\d{2}:\d{2}$/i;
const JSCRIPT_ZONE = /^utc[+-]\d{4}$/i;
const GIT_ZONE = /^\s*[+-]\d{4}\s*$/;
const SPACED_COLON = /(\d)\s*:\s*(?=\d)/g;
const CROCKFORD = '0123456789ABCDEFGHJKMNPQRSTVWXYZ';
// 100-nanosecond intervals from the Gregorian reform (1582-10-15) to the Unix epoch.
const UUID_V1_EPOCH = 0x01b21dd213814000n;
const ONE_18 = 10n ** 18n;

// The unit tables in the order of UNITS: read by position rather than by a name that varies.
const UNIT_NS_IN_ORDER = UNITS.map((u) => UNIT_NS[u]);
const UNIT_SHORT_IN_ORDER = UNITS.map((u) => UNIT_SHORT[u]);
const UNIT_LABEL_IN_ORDER = UNITS.map((u) => UNIT_LABEL[u]);

/** The unit a bare number of this many significant digits most likely counts. */
const autoUnit = (digits) => (digits <= 11 ? 's' : digits <= 14 ? 'ms' : digits <= 17 ? 'us' : 'ns');
const fracPrecision = (len) => (len <= 3 ? 'ms' : len <= 6 ? 'us' : 'ns');

/** A plain number as Unix time in each unit that keeps it in range; 8 or 14 digits also as a date. */
export function fmtNumber(s, opts) {
  if (GROUPED.test(s)) s = s.replace(/[,_ ]/g, '');
  const m = RE.number().exec(s);
  if (m === null) return null;
  const sign = m[1];
  const int = m[2];
  const frac = m[3];
  const digits = int.replace(LEADING_ZEROS, '').length;
  if (digits > MAX_DIGITS) return null;
  const auto = autoUnit(digits);
  const wanted = opts.numberUnit === 'auto' ? auto : opts.numberUnit;
  // Fraction digits scaled to 10^-18, so one integer product covers every unit exactly.
  const fracScaled = frac === undefined ? 0n : BigInt(frac.slice(0, 18).padEnd(18, '0'));
  const candidates = [];
  const whole = BigInt(int);
  for (let i = 0; i < UNITS.length; i++) {
    const u = UNITS[i];
    const unitNs = UNIT_NS_IN_ORDER[i];
    let ns = frac === undefined ? whole * unitNs : whole * unitNs + (fracScaled * unitNs) / ONE_18;
    if (sign === '-') ns = -ns;
    if (!inRange(ns)) continue;
    candidates.push({
      id: u,
      short: UNIT_SHORT_IN_ORDER[i],
      label: UNIT_LABEL_IN_ORDER[i],
      ns,
      zone: null,
      precision: u === 's' && frac !== undefined ? fracPrecision(frac.length) : u,
      notes: [],
      confident: sign === undefined && digits >= 9 && plausible(ns),
    });
  }
  if (sign === undefined && frac === undefined && (int.length === 8 || int.length === 14)) {
    const date = compactDate(int, opts);
    if (date !== null) return { candidates: [date, ...candidates], primary: 0 };
  }
  // A count from another epoch that lands in the plausible window fits better than Unix time,
  // which for these digit counts lands in 1970, 1990 or centuries ahead.
  const others = sign === undefined ? otherEpochs(int, frac, digits, opts) : [];
  if (others.length > 0) for (const c of candidates) c.confident = false;
  if (candidates.length === 0 && others.length === 0) return null;
  const found = candidates.findIndex((c) => c.id === wanted);
  let primary = found < 0 ? 0 : found;
  if (others.length > 0 && (opts.numberUnit === 'auto' || found < 0)) primary = candidates.length;
  candidates.push(...others);
  if (wanted === auto) candidates[primary].detail = `${digits} digits`;
  return { candidates, primary };
}

/** 8 digits as YYYYMMDD or 14 as YYYYMMDDHHmmss, in the source zone; only for years 1900–2100. */
export function compactDate(digits, opts) {
  const year = Number(digits.slice(0, 4));
  if (year < 1900 || year > 2100) return null;
  const long = digits.length === 14;
  const time = long ? [digits.slice(8, 10), digits.slice(10, 12), digits.slice(12, 14)] : undefined;
  const f = makeFields(year, digits.slice(4, 6), digits.slice(6, 8), time);
  return dateCandidate(f, { offsetSec: null, notes: [] }, opts, {
    id: 'compact',
    short: long ? 'date-time' : 'date',
    label: long ? 'YYYYMMDDHHmmss' : 'YYYYMMDD',
  });
}

const idCandidate = (id, short, label, precision, ns) =>
  single({ id, short, label, ns, zone: null, precision, notes: [], confident: plausible(ns), detail: 'creation time' });

/** The creation time inside a MongoDB ObjectId, a UUID of version 7 or 1, or a ULID. */
export function fmtIds(s) {
  // Each form is of a fixed length, or for an ObjectId of one at least; a longer line is none of them.
  if (s.length < 24) return null;
  // An ObjectId is its 24 digits alone, or written as code: "ObjectId(…)", or with a parenthesis after.
  let m = s.length === 24 || (s.charCodeAt(0) | 32) === 111 || s.endsWith(')') ? RE.objectId().exec(s) : null;
  if (m !== null) {
    const sec = BigInt(`0x${m[1].slice(0, 8)}`);
    return idCandidate('objectid', 'ObjectId', 'MongoDB ObjectId', 's', sec * UNIT_NS.s);
  }
  m = s.length === 36 ? RE.uuid().exec(s) : null;
  if (m !== null) {
    const version = m[3];
    if (version === '7') {
      return idCandidate('uuid', 'UUIDv7', 'UUID v7', 'ms', BigInt(`0x${m[1]}${m[2]}`) * NS_PER_MS);
    }
    if (version === '1') {
      const ticks = BigInt(`0x${m[4]}${m[2]}${m[1]}`);
      return idCandidate('uuid', 'UUIDv1', 'UUID v1', 'us', (ticks - UUID_V1_EPOCH) * 100n);
    }
    // Version 6 is version 1's clock with its parts in order, most significant first, so it sorts.
    if (version === '6') {
      const ticks = BigInt(`0x${m[1]}${m[2]}${m[4]}`);
      return idCandidate('uuid', 'UUIDv6', 'UUID v6', 'us', (ticks - UUID_V1_EPOCH) * 100n);
    }
    return null;
  }
  // A run of 26 digits fits the ULID alphabet too, but it is a number, not an identifier.
  if (s.length === 26 && RE.ulid().test(s) && /\d/.test(s) && /[a-z]/i.test(s)) {
    let ms = 0n;
    for (const c of s.slice(0, 10).toUpperCase()) ms = ms * 32n + BigInt(CROCKFORD.indexOf(c));
    return idCandidate('ulid', 'ULID', 'ULID', 'ms', ms * NS_PER_MS);
  }
  return null;
}

/** "now" (or 现在): the current time, never confident, since the word alone is rarely a timestamp. */
export function fmtNow(s, opts) {
  if (!NOW_WORD.test(s)) return null;
  const ns = BigInt(opts.now) * NS_PER_MS;
  if (!inRange(ns)) return null;
  return single({
    id: 'now', short: 'now', label: 'Now', ns, zone: null, precision: 'ms', notes: [], confident: false,
  });
}

const timeGroups = (m, from) => m.slice(from, from + 5);

/** Year first: ISO 8601 extended, YYYY/MM/DD, YYYY.MM.DD. */
export function fmtYmd(s, opts) {
  const m = RE.ymd().exec(s);
  if (m === null) return null;
  const tail = parseZoneTail(m[10], opts);
  if (tail === null) return null;
  const label = m[2] === '-' ? (m[5] !== undefined ? 'ISO 8601' : 'ISO 8601 date') : 'YYYY/MM/DD';
  return single(dateCandidate(makeFields(m[1], m[3], m[4], timeGroups(m, 5)), tail, opts, { label }));
}

/** ISO 8601 basic: 20241105T080000Z. */
export function fmtIsoBasic(s, opts) {
  const m = RE.isoBasic().exec(s);
  if (m === null) return null;
  const tail = parseZoneTail(m[8], opts);
  if (tail === null) return null;
  const f = makeFields(m[1], m[2], m[3], [m[4], m[5], m[6], m[7], undefined]);
  return single(dateCandidate(f, tail, opts, { label: 'ISO 8601 basic' }));
}

/** The output of date(1): "Tue Nov 5 08:00:00 UTC 2024". */
export function fmtUnixDate(s, opts) {
  const m = RE.unixDate().exec(s);
  if (m === null) return null;
  const tail = parseZoneTail(m[8] ?? '', opts);
  if (tail === null) return null;
  const f = makeFields(m[9], monthNum(m[1]), m[2], timeGroups(m, 3));
  return single(dateCandidate(f, tail, opts, { label: 'Unix date' }));
}

/** Day, month word, year: RFC 2822, the Common Log Format, "5 November 2024". */
export function fmtDayFirst(s, opts) {
  const m = RE.dayFirst().exec(s);
  if (m === null) return null;
  const tail = parseZoneTail(m[9], opts);
  if (tail === null) return null;
  const label = CLF_START.test(s) ? 'Common Log Format' : RFC2822_START.test(s) ? 'RFC 2822' : 'Day Month Year';
  const f = makeFields(expandYear(m[3]), monthNum(m[2]), m[1], timeGroups(m, 4));
  if (f !== null && m[3].length === 2) f.notes.push(`Two-digit year read as ${f.year}`);
  return single(dateCandidate(f, tail, opts, { label }));
}

/** Month word first: "Nov 5, 2024", the ECMAScript Date string, and syslog stamps without a year. */
export function fmtMonthFirst(s, opts) {
  const m = RE.monthFirst().exec(s);
  if (m === null) return null;
  // A month and a day alone are too common in prose to be a timestamp.
  if (m[3] === undefined && m[4] === undefined) return null;
  const tail = parseZoneTail(m[9], opts);
  if (tail === null) return null;
  const build = (year, label) =>
    dateCandidate(makeFields(year, monthNum(m[1]), m[2], timeGroups(m, 4)), tail, opts, { label });
  if (m[3] !== undefined) return single(build(m[3], JS_DATE_START.test(s) ? 'JavaScript Date' : 'Month Day Year'));

  // Syslog leaves the year out: the year is where the text is, so the zone it names decides.
  return single(withAssumedYear((year) => build(year, 'Syslog'), tail.iana ?? opts.zone, opts));
}

/** Numeric day and month before a four-digit year, in either order. */
export function fmtYearLast(s, opts) {
  const m = RE.yearLast().exec(s);
  if (m === null) return null;
  const tail = parseZoneTail(m[10], opts);
  if (tail === null) return null;
  const a = Number(m[1]);
  const b = Number(m[3]);
  const t = timeGroups(m, 5);
  const mdy = dateCandidate(makeFields(m[4], a, b, t), tail, opts, { id: 'mdy', short: 'MM/DD', label: 'MM/DD/YYYY' });
  const dmy = dateCandidate(makeFields(m[4], b, a, t), tail, opts, { id: 'dmy', short: 'DD/MM', label: 'DD/MM/YYYY' });
  // Dotted dates are a day-first habit; a number above 12 can only be the day.
  if (m[2] === '.' || a > 12) return single(dmy);
  if (b > 12) return single(mdy);
  const readings = [mdy, dmy].filter((c) => c !== null);
  if (readings.length < 2 || a === b) return single(readings[0] ?? null);
  const primary = opts.dateOrder === 'DMY' ? 1 : 0;
  readings[primary].notes.push(`Could be ${readings[1 - primary].label} too \u2014 switch above`);
  return { candidates: readings, primary };
}

/** git's default, Java's Date.toString and their kin: "Thu Jun 1 09:15:00 2023 +0200", "… GMT+02:00 2023". */
export function fmtTimeBeforeYear(s, opts) {
  const m = RE.timeBeforeYear().exec(s);
  if (m === null) return null;
  const mid = m[8] ?? '';
  const tail = parseZoneTail(`${mid} ${m[10]}`, opts);
  if (tail === null) return null;
  const label = JAVA_ZONE.test(mid)
    ? 'Java Date'
    : JSCRIPT_ZONE.test(mid)
      ? 'JavaScript Date'
      : mid === '' && GIT_ZONE.test(m[10])
        ? 'Git date'
        : 'Unix date';
  return single(dateCandidate(makeFields(m[9], monthNum(m[1]), m[2], timeGroups(m, 3)), tail, opts, { label }));
}

/**
 * RFC 2822 with comments between its tokens, as RFC 5322 allows anywhere white space may stand:
 * "Fri, 21 Nov 1997 09(comment):   55  :  06 -0600". A comment at the very end stays, since it
 * may name the zone.
 */
export function fmtRfc2822Comments(s, opts) {
  if (!s.includes('(')) return null;
  const bare = withoutComments(s);
  if (bare === null || bare === s) return null;
  const r = fmtDayFirst(bare, opts);
  if (r !== null) for (const c of r.candidates) c.label = 'RFC 2822';
  return r;
}

// Scanned by hand: comments nest and may hold escaped parentheses, which no pattern counts.
function withoutComments(s) {
  let out = '';
  let depth = 0;
  let start = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s[i];
    if (depth > 0 && c === '\\') i++;
    else if (c === '(') {
      if (depth === 0) start = i;
      depth++;
    } else if (c === ')') {
      if (depth === 0) return null;
      depth--;
      if (depth === 0) out += i === s.length - 1 ? s.slice(start) : ' ';
    } else if (depth === 0) out += c;
  }
  if (depth !== 0) return null;
  return out.replace(SPACED_COLON, '$1:').replace(/\s+/g, ' ').trim();
}

/** date(1) with the day first, as en_GB and most European locales print it. */
export function fmtDayTimeYear(s, opts) {
  const m = RE.dayTimeYear().exec(s);
  if (m === null) return null;
  const tail = parseZoneTail(`${m[8] ?? ''} ${m[10]}`, opts);
  if (tail === null) return null;
  return single(dateCandidate(makeFields(m[9], monthNum(m[2]), m[1], timeGroups(m, 3)), tail, opts, { label: 'Unix date' }));
}

export const FORMATS = [
  fmtNumber,
  fmtIds,
  fmtYmd,
  fmtIsoBasic,
  fmtUnixDate,
  fmtDayFirst,
  fmtMonthFirst,
  fmtYearLast,
  fmtNow,
  fmtTimeBeforeYear,
  fmtRfc2822Comments,
  fmtDayTimeYear,
];

/** Chinese numerals and the zone forms fromChinese leaves alone, rewritten, then read like any Chinese date. */
export function fmtChineseExtras(s, opts) {
  if (!HAN.test(s)) return null;
  const t = fromChineseExtras(s);
  if (t === s) return null;
  const r = readFormats(t, opts);
  if (r !== null && CHINESE_DAY_MARK.test(s)) for (const c of r.candidates) c.label = 'Chinese date';
  return r;
}

// Tried on the text as selected, after FORMATS, since fromChinese would half-rewrite these forms.
export const LOCALE_FORMATS = [fmtJapanese, fmtKorean, fmtChineseExtras];

function firstReading(formats, s, opts) {
  for (let i = 0; i < formats.length; i++) {
    const r = formats[i](s, opts);
    if (r !== null && r.candidates.length > 0) return r;
  }
  return null;
}

function readFormats(s, opts) {
  const t = fromChinese(s);
  const r = firstReading(FORMATS, t, opts);
  if (r !== null && t !== s && CHINESE_DATE_MARK.test(s)) for (const c of r.candidates) c.label = 'Chinese date';
  return r;
}

/** 令和5年3月17日: the era year as a Gregorian one, then read as any Japanese or Chinese date. */
export function fmtJapaneseEra(s, opts) {
  const t = fromJapaneseEra(s);
  if (t === null) return null;
  const r = parseWhole(t, opts);
  if (r !== null) for (const c of r.candidates) c.label = 'Japanese date';
  return r;
}

/** "ven. 17 mars 2023 14:05:09 CET", "17. März 2023 um 14:05": read with English month words. */
export function fmtLocaleWords(s, opts) {
  const t = fromLocaleWords(s, false);
  return t === null ? null : firstReading(FORMATS, t, opts);
}

// The same for a text known to be all ASCII, which need not be searched for other letters again.
function fmtLocaleWordsAscii(s, opts) {
  const t = fromLocaleWords(s, true);
  return t === null ? null : firstReading(FORMATS, t, opts);
}

// Tried last: forms rarer than the everyday ones, each behind a cheap test of its own.
export const MORE_FORMATS = [
  fmtAsn1, fmtIsoWeek, fmtOracle, (s, opts) => fmtCode(s, opts, parseWhole), fmtJapaneseEra, fmtLocaleWords,
];

// The Japanese, Chinese and era readers each look first for a character of their script, with a
// pattern of their own tried at every position of the text; a text all in ASCII, as nearly every log
// line is, holds none, and one test of it passes them over together. Only the Korean reader also
// takes an ASCII form ("2023. 6. 1. 9:15").
const NON_ASCII = /[\u0080-\uffff]/;
// Of the Korean reader's marks only that form can stand in ASCII text, and its own test looks for
// Hangul at every position of the text first.
const fmtKoreanAscii = (s, opts) => (KO_ASCII_MARK.test(s) ? fmtKorean(s, opts) : null);
const ASCII_LOCALE_FORMATS = [fmtKoreanAscii];
const ASCII_MORE_FORMATS = MORE_FORMATS.filter((f) => f !== fmtJapaneseEra)
  .map((f) => (f === fmtLocaleWords ? fmtLocaleWordsAscii : f));

// On ASCII text, the characters each recogniser's pattern can start with (its weekday or month word,
// its digits, its sign); a recogniser not named here has a cheap test of its own and is always tried.
// A log line that starts with a word is then offered to three recognisers, not seventeen.
const WORD_START = /[adfjmnostw]/i;
const DIGIT = /[0-9]/;
// A day's digits, or the weekday word before them.
const DAY_START = /[0-9fmstw]/i;
const FIRST_CHARS = new Map([
  [fmtNumber, /[0-9+-]/], [fmtIds, /[0-9a-fo]/i], [fmtYmd, DIGIT], [fmtIsoBasic, DIGIT], [fmtUnixDate, WORD_START],
  [fmtDayFirst, DAY_START], [fmtMonthFirst, WORD_START], [fmtYearLast, DIGIT], [fmtNow, /n/i],
  [fmtTimeBeforeYear, WORD_START], [fmtDayTimeYear, DAY_START], [fmtKoreanAscii, DIGIT], [fmtAsn1, DIGIT],
  [fmtIsoWeek, DIGIT], [fmtOracle, DIGIT],
]);

// [FORMATS, then the ASCII LOCALE_FORMATS and MORE_FORMATS] that may read an ASCII text starting with
// the character of each code, built as codes are met.
const ASCII_READERS = new Array(128).fill(null);

// Asked for every text read whole: the building stands apart, so the JIT compiles only the look-up.
const asciiReaders = (code) => ASCII_READERS[code] ?? buildAsciiReaders(code);

function buildAsciiReaders(code) {
  const c = String.fromCharCode(code);
  const may = (fmt) => !FIRST_CHARS.has(fmt) || FIRST_CHARS.get(fmt).test(c);
  ASCII_READERS[code] = [FORMATS.filter(may), [...ASCII_LOCALE_FORMATS, ...ASCII_MORE_FORMATS].filter(may)];
  return ASCII_READERS[code];
}

/**
 * The whole text read as one timestamp: the first recogniser of FORMATS, then LOCALE_FORMATS, then
 * MORE_FORMATS, that answers.
 */
export function parseWhole(s, opts) {
  return readWhole(s, opts, !NON_ASCII.test(s));
}

// The same, told whether the text is all ASCII.
function readWhole(s, opts, ascii) {
  // fromChinese leaves ASCII text as it is, and a recogniser that cannot start with its first
  // character reads nothing of it.
  if (ascii && s !== '') {
    const readers = asciiReaders(s.charCodeAt(0));
    return firstReading(readers[0], s, opts) ?? firstReading(readers[1], s, opts);
  }
  const r = readFormats(s, opts);
  if (r !== null) return r;
  return firstReading(ascii ? ASCII_LOCALE_FORMATS : LOCALE_FORMATS, s, opts) ??
    firstReading(ascii ? ASCII_MORE_FORMATS : MORE_FORMATS, s, opts);
}

// Timestamps inside longer text: an ISO-like date and time, or a bare 10/13/16/19-digit epoch (with
// the fraction `find -printf %T@` prints, or Java's L). The
// date-time ends at its time: a zone after it is read by the zone-tail reader, as in a whole text.
export const EXTRACT =
  /\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(?::\d{2}(?:[.,]\d{1,9})?)?|(?<![\w.])\d{10}(?:\d{3}){0,3}(?:\.\d{1,18}|L)?(?![\w.])/gi;

// The search's own copy, whose lastIndex no caller of EXTRACT can disturb; a search runs to its end.
// It leaves out the number's lookbehind, which JavaScriptCore runs only in its slow interpreter: the
// character before a number is tested by hand, and the search goes on one character later.
const EXTRACT_RUN = new RegExp(EXTRACT.source.replace('(?<![\\w.])', ''), EXTRACT.flags);
const NOT_BEFORE_NUMBER = /[\w.]/;

// Enough for any zone a person writes after a time, and a bound on the work per found timestamp.
const TAIL_WINDOW = 160;
const MERIDIEM_AFTER = /^\s?[ap]\.?m\.?(?![a-z])/i;

/**
 * The reading of one spot of `s` (see logFinders), as a hit when it is confident: its result, the
 * found text, where it starts and ends, and `unsure` when a zone it cannot read follows it.
 */
function readSpot(s, spot, opts) {
  let end = spot.at + spot.text.length;
  let unsure = false;
  let read = spot.text;
  if (spot.clock) {
    // Each pattern after the time only where the character or two after it can start it.
    const mer = mayStart(s, end, MERIDIEM_LETTERS) ? MERIDIEM_AFTER.exec(s.slice(end, end + 8)) : null;
    if (mer !== null) end += mer[0].length;
    read = s.slice(spot.at, end);
    // A range "2:05–3:00 PM EST": the zone, and the meridiem when the first time has none, are the end's.
    let range = mayStart(s, end, RANGE_DASHES) ? RANGE_AFTER.exec(s.slice(end, end + 24)) : null;
    // "14:00-15:30 CET": a hyphen glued to a time without seconds reads as an offset, unless the end
    // has a meridiem or the zone after it says otherwise.
    if (range === null && spot.zone && s.charCodeAt(end) === 45 && !HAS_SECONDS.test(read)) {
      const glued = GLUED_RANGE.exec(s.slice(end, end + 24));
      if (glued !== null && (glued[2] !== undefined || zoneAfter(s.slice(end, end + TAIL_WINDOW), opts).clash === true)) {
        range = glued;
      }
    }
    if (range !== null) {
      end += range[0].length;
      if (mer === null && range[2] !== undefined) read += ` ${inheritedMeridiem(read, range)}m`;
    }
  }
  if (spot.zone) {
    const z = zoneAfter(s.slice(end, end + TAIL_WINDOW), opts);
    read += s.slice(end, end + z.used);
    end += z.used;
    unsure = z.unsure;
  }
  const found = s.slice(spot.at, end).trim();
  const reader = spot.fmt === undefined ? parseWhole : SPOT_READER_BY_NAME.get(spot.fmt);
  const text = spot.rewrite === undefined ? read.trim() : spot.rewrite(read.trim());
  const r = spot.result !== undefined ? spot.result : reader(text, opts);
  if (r === null || !r.candidates[r.primary].confident) return null;
  if (spot.dates && r.candidates[r.primary].zone === null) return null;
  return { r, found, at: spot.at, end, unsure };
}

// Whether the code at `i`, or the one after it when white space comes first, is one of `codes`: what
// MERIDIEM_AFTER and RANGE_AFTER start with. White space as a pattern's \s, with every code beyond
// ASCII, so that no text either pattern reads is passed over.
function mayStart(s, i, codes) {
  let c = s.charCodeAt(i);
  if (c === 32 || (c >= 9 && c <= 13) || c > 127) {
    if (codes.includes(c)) return true;
    c = s.charCodeAt(i + 1);
  }
  return codes.includes(c);
}

// "a", "p" in either case; the dashes of a range, and a hyphen (only after white space).
const MERIDIEM_LETTERS = [97, 112, 65, 80];
const RANGE_DASHES = [0x2013, 0x2014, 45];

// The end of a time range: an en or em dash, or a hyphen with white space around it, then a time.
const RANGE_AFTER = /^(?:\s?[\u2013\u2014]\s?|\s-\s)(\d{1,2}):\d{2}(?::\d{2})?(?:\s?([ap])\.?m\.?(?![a-z]))?/i;

const GLUED_RANGE = /^-(\d{1,2}):\d{2}(?:\s?([ap])\.?m\.?(?![a-z]))?(?=\s|$)/i;
const HAS_SECONDS = /\d:\d{2}:\d{2}/;

// "11:00–1:00 PM" starts in the morning, "2:05–3:00 PM" in the afternoon: a start later on the
// clock than the end lies in the other half of the day.
function inheritedMeridiem(read, range) {
  const endHour = Number(range[1]) % 12;
  const startHour = Number(/(\d{1,2}):\d{2}(?::\d{2}(?:[.,]\d+)?)?$/.exec(read)?.[1] ?? 0) % 12;
  const same = range[2].toLowerCase();
  return startHour <= endHour ? same : same === 'p' ? 'a' : 'p';
}

const SPOT_READERS = Object.assign(READ, {
  ymd: fmtYmd,
  dayFirst: fmtDayFirst,
  monthFirst: fmtMonthFirst,
  yearLast: fmtYearLast,
  isoBasic: fmtIsoBasic,
  ids: fmtIds,
  compact: (s, opts) => single(compactDate(s, opts)),
});

// Looked up by name for every found spot: a map's look-up costs the same for every name, where a
// property read by a name that varies goes through the engine's shared cache of property shapes.
const SPOT_READER_BY_NAME = new Map(Object.entries(SPOT_READERS));

function extractHits(s, opts) {
  const hits = [];
  const re = EXTRACT_RUN;
  re.lastIndex = 0;
  for (let m = re.exec(s); m !== null; m = re.exec(s)) {
    const date = m[0].includes(':');
    if (!date && m.index > 0 && NOT_BEFORE_NUMBER.test(s[m.index - 1])) {
      re.lastIndex = m.index + 1;
      continue;
    }
    const spot = {
      at: m.index, text: m[0], zone: date, clock: date, fmt: date ? 'ymd' : undefined, rewrite: undefined, result: undefined,
      dates: false,
    };
    const hit = readSpot(s, spot, opts);
    if (hit === null) continue;
    hits.push(hit);
    re.lastIndex = Math.max(re.lastIndex, hit.end);
  }
  return hits;
}

// The log-line finders each search the whole text; their hits are taken left to right, and a hit
// inside one already taken (a syslog stamp inside a date(1) string) is the same timestamp again.
// Enough for "Wednesday, " before a month or a day.
const WEEKDAY_REACH = 16;
const startsInsideWord = (s, at, notAfter) => at > 0 && notAfter.test(s[at - 1]);

// Whether a month word of `months` stands as the finder's pattern would have it.
function anyFits(finder, s, months) {
  for (let i = 0; i < months.length; i++) if (finder.fits(s, months[i])) return true;
  return false;
}

// A match of a finder's pattern, read into `all` when it reads as a timestamp; false when it starts
// inside a word, where the pattern's lookbehind would not have let it match.
function takeMatch(finder, m, s, opts, all) {
  const notAfter = finder.notAfter;
  let at = m.index;
  // A weekday is followed by white space.
  if (finder.weekday && isSpace(s.charCodeAt(at - 1))) {
    const w = WEEKDAY_BEFORE.exec(s.slice(Math.max(0, at - WEEKDAY_REACH), at));
    if (w !== null && !startsInsideWord(s, at - w[0].length, notAfter)) at -= w[0].length;
  }
  if (notAfter !== null && startsInsideWord(s, at, notAfter)) return false;
  let found = m;
  if (at !== m.index) {
    found = [s.slice(at, m.index + m[0].length)];
    found.index = at;
  }
  const spot = finder.read(found, s, opts);
  const hit = spot === null ? null : readSpot(s, spot, opts);
  if (hit !== null) all.push(hit);
  return true;
}

const byStartThenLonger = (a, b) => a.at - b.at || b.end - a.end;

function logHits(s, opts) {
  const all = [];
  // One scan of the line for what the finders look for, so a finder whose anchor the line lacks costs
  // nothing: most lines hold no month word, and most month words only one or two finders can read.
  const months = [];
  const marks = scanLine(s, months);
  const finders = logFinders();
  for (let f = 0; f < finders.length; f++) {
    const finder = finders[f];
    if (finder.fromMonth) {
      // Every match of such a pattern starts at a month word that fits; the search would go on after
      // the end of a match, or one character on from a match inside a word.
      let next = 0;
      for (let i = 0; i < months.length; i++) {
        const month = months[i];
        if (month < next || !finder.fits(s, month)) continue;
        const re = finderPattern(finder);
        // At the spot `lead` code units before the month word first, then at the month word.
        for (let at = month - finder.lead; ; at = month) {
          if (at >= next) {
            re.lastIndex = at;
            const m = re.exec(s);
            if (m !== null && takeMatch(finder, m, s, opts, all)) next = at + m[0].length;
          }
          if (at === month) break;
        }
      }
      continue;
    }
    if (finder.fits !== null ? !anyFits(finder, s, months) : finder.needs !== 0 && (marks & finder.needs) === 0) {
      continue;
    }
    // exec on the finder's own pattern rather than matchAll, which copies the pattern at every call.
    const re = finderPattern(finder);
    re.lastIndex = 0;
    for (let m = re.exec(s); m !== null; m = re.exec(s)) {
      if (m[0] === '') re.lastIndex++;
      if (!takeMatch(finder, m, s, opts, all)) re.lastIndex = m.index + 1;
    }
  }
  all.sort(byStartThenLonger);
  const hits = [];
  for (const hit of all) if (hits.length === 0 || hit.at >= hits[hits.length - 1].end) hits.push(hit);
  return hits;
}

/**
 * The first confident timestamp inside longer text, with `found` and the count of `more` after it.
 * Log-line formats are looked for only where no ISO date-time or epoch is, so what those found stays.
 */
export function extract(s, opts) {
  let hits = extractHits(s, opts);
  if (hits.length === 0) hits = logHits(s, opts);
  if (hits.length === 0) return null;
  const first = hits[0];
  const { candidates, primary } = first.r;
  if (first.unsure || s.length > MAX_CONFIDENT_CONTEXT) for (const c of candidates) c.confident = false;
  return { candidates, primary, found: first.found, more: hits.length - 1 };
}

const validNow = (n) => typeof n === 'number' && Number.isFinite(n) && Math.abs(n) <= MAX_MS;

// A filter or a page reads text after text with the same options: the last ones given, as resolved.
// The record is the engine's own and no reading keeps it, so a clock read again is written into it.
let lastOptions = null;

function resolveOptions(options) {
  const o = options !== null && typeof options === 'object' ? options : {};
  const last = lastOptions;
  if (last !== null && o.zone === last.zone && o.dateOrder === last.dateOrder && o.numberUnit === last.numberUnit &&
      o.now === last.now) {
    if (!last.fixedNow) last.resolved.now = Date.now();
    return last.resolved;
  }
  return freshOptions(o);
}

function freshOptions(o) {
  const zone = canonicalZone(o.zone);
  const resolved = {
    zone: zone ?? localZone(),
    dateOrder: o.dateOrder === 'DMY' ? 'DMY' : 'MDY',
    numberUnit: o.numberUnit === undefined || o.numberUnit === null || o.numberUnit === '' ? 'auto' : o.numberUnit,
    // Outside the range of epoch milliseconds a `now` could not be placed in a calendar at all.
    now: validNow(o.now) ? Math.floor(o.now) : Date.now(),
  };
  // The local zone may change while a page is open, so only a zone the caller named is kept.
  if (zone !== null) {
    const fixedNow = validNow(o.now);
    lastOptions = { zone: o.zone, dateOrder: o.dateOrder, numberUnit: o.numberUnit, now: o.now, fixedNow, resolved };
  }
  return resolved;
}

/**
 * Every reading of `input` as an instant, with the primary one to show first; null when the text holds
 * nothing the engine reads. Options: `zone` (source zone), `dateOrder`, `numberUnit`, `now` (epoch ms).
 */
export function parse(input, options) {
  const opts = resolveOptions(options);
  const text = normalize(input);
  if (text === '' || text.length > MAX_TEXT) return null;
  const whole = text.length <= MAX_WHOLE ? readWhole(text, opts, lastWasPlain() || !NON_ASCII.test(text)) : null;
  const r = whole ?? extract(text, opts);
  if (r === null) return null;
  // Written out rather than copied (a spread, which JavaScriptCore runs several times slower, or
  // Object.assign): a reading is its candidates and primary, and a found one says what and how many more.
  return r.found === undefined
    ? { text, candidates: r.candidates, primary: r.primary }
    : { text, candidates: r.candidates, primary: r.primary, found: r.found, more: r.more };
}

/** Whether the result is sure enough for the card to pop up unasked. */
export const isConfident = (result) => result?.candidates?.[result.primary]?.confident === true;
