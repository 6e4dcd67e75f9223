// Timestamps in the log lines and documents people select, found anywhere in the text. Each finder is
// a global pattern (`pattern` builds it) and a reader of its match: the reader names the spot (`at`,
// `text`), and either reads it itself (`result`, for formats no whole-text recogniser knows) or names
// the recogniser that reads it (`fmt`: a key of READ; none for every whole-text recogniser), with
// `zone` set when a zone written after it is to be read too, `rewrite` when the text needs a change
// before its reader takes it, and `dates` when only a calendar reading counts (a quoted number is a
// number, not a date). A hostile text holds a hundred spots, so each is read by the one recogniser
// that knows it rather than by all of them. What a line must hold for a finder to be worth running
// comes from one scan of the line (scanLine): `needs`, the marks of the line the finder's pattern
// cannot match without; or for a finder that reads a month word, `fits`, which tells whether a month
// word at a given spot stands as the pattern would have it, between the characters its pattern puts
// before and after it. A line none of whose month words fits is not searched; `fromMonth`, that the
// pattern starts at the month word (or `lead` code units before it), so it is tried only there, at
// those that fit.
import {
  MON, WD, MONTHS, monthNum, monthAt, isAsciiLetter, makeFields, dateCandidate, single, withAssumedYear,
} from './fields.js';
import { canonicalZone } from './zones.js';

const src = (parts) => parts.map((p) => (p instanceof RegExp ? p.source : p)).join('');
const MON3 = '(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)';
const CLOCK = '\\d{1,2}:\\d{2}(?::\\d{2}(?:[.,]\\d{1,9})?)?';
// Zone words these stamps carry between the time and the year ("UTC", "GMT+02:00", "+0000").
const MID_ZONE = '(?:(?:utc|gmt)[+\\-]\\d{1,2}(?::?\\d{2})?|[a-z]{1,5}|[+\\-]\\d{2}:?\\d{2})';
// A year written after a syslog stamp makes it some other format, read by the finder of that format.
const YEAR_NEXT = /^\s+(?:\S+\s+)?\d{4}(?![\d:])/;

const NO_ZONE = { offsetSec: null, notes: [] };

// Cheap test that a quoted string may hold a date: digits around a date or time separator, or a
// month word next to a number.
// One digit on each side is not enough: "HTTP/1.1" and "v1.2" are no dates.
const DATE_HINT = /\d[-/.:年월]\s?\d\d|\d\d[-/.:年월]\s?\d|\d\s+[a-z]{3}|[a-z]{3}\.?\s+\d/i;

/** A stamp without a year, in the source zone, as these logs write local time. */
const yearless = (month, day, t, opts, label) =>
  single(withAssumedYear((y) => dateCandidate(makeFields(y, month, day, t), NO_ZONE, opts, { label }), opts.zone, opts));

// Every spot with the same fields in the same order (see `uniform`), absent ones empty.
const spot = (at, text, more) => ({
  at,
  text,
  zone: more.zone === true,
  clock: more.clock === true,
  fmt: more.fmt,
  rewrite: more.rewrite,
  result: more.result,
  dates: more.dates === true,
});

// "17th of March 2023" reads as "17th March 2023".
const withoutOf = (text) => text.replace(/\s+of\s+/i, ' ');

// A time after a date, as the whole-text readers take it: after " at ", a comma, white space or T.
const AT_CLOCK = `(?:\\s+at\\s+|\\s*,\\s*|\\s+|t)${CLOCK}`;
// An identifier in quotes: ObjectId, UUID or ULID, whose creation time the whole-text reader finds.
const ID_LIKE = /^(?:[0-9a-f]{24}|[0-9a-f]{8}-[0-9a-f]{4}-[167][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}|[0-7][0-9a-hjkmnp-tv-z]{25})$/i;
// The zone an iCalendar property names before its value: "DTSTART;TZID=Europe/Berlin:".
const ICAL_TZID = /TZID=([^;:"]+)(?:;[^:]*)?:$/i;

// Built on first use: `orlimo convert` starts an interpreter for each run, and the patterns cost
// milliseconds to build there, while a text read whole never needs them. Each finder's pattern is
// built the first time a line may hold its match (finderPattern): a log line calls on a few finders.
let finders = null;

/** The finders, in the order their hits are preferred at the same spot. */
export function logFinders() {
  if (finders === null) finders = buildFinders().map(uniform);
  return finders;
}

/** The pattern `finder` searches with, built on its first call. */
export const finderPattern = (finder) => finder.re ?? buildPattern(finder);

// A leading negative lookbehind, "(?<!\w)" or "(?<![\w.:/-])": JavaScriptCore's pattern compiler
// leaves any pattern with a lookbehind to its interpreter, about forty times slower on a log line, so
// the finder is searched without it and the character before a match is tested by the caller
// (`notAfter`), which then searches again one character further on, as the pattern would have.
const LEADING_LOOKBEHIND = /^\(\?<!(\\w|\[(?:\\.|[^\]\\])*\])\)/;

// An optional weekday in front costs as much again at every position there, so it is looked for
// by the caller too, in the few characters before a match (`weekday`).
const WEEKDAY_GROUP = `(?:${WD.source},?\\s+)?`;

function buildPattern(finder) {
  const written = finder.pattern();
  let source = written.source;
  const lead = LEADING_LOOKBEHIND.exec(source);
  if (lead !== null) {
    source = source.slice(lead[0].length);
    finder.weekday = source.startsWith(WEEKDAY_GROUP);
    if (finder.weekday) source = source.slice(WEEKDAY_GROUP.length);
    finder.notAfter = new RegExp(lead[1]);
  }
  // A pattern that starts at its month word is tried at each month word that fits, and nowhere else.
  const flags = finder.fromMonth ? `${written.flags}y` : written.flags;
  finder.re = lead === null && flags === written.flags ? written : new RegExp(source, flags);
  return finder.re;
}

// Every finder with the same fields in the same order, absent ones empty: the search reads them for
// each finder on every line, and a read of one shape is cheaper than of many. The pattern's fields
// are filled in when it is built.
const uniform = (finder) => ({
  pattern: finder.pattern,
  re: null,
  needs: finder.needs ?? 0,
  fits: finder.fits ?? null,
  fromMonth: finder.fromMonth === true,
  lead: finder.lead ?? 0,
  notAfter: null,
  weekday: false,
  read: finder.read,
});

/** A weekday word (and its comma and space) written just before `at`, as the finders allow. */
export const WEEKDAY_BEFORE = new RegExp(`${WD.source},?\\s+$`, 'i');

// The marks of a line (scanLine), each what a finder's pattern cannot match without.
const SLASHED = 1; // a digit, a slash and a digit
const GLOG = 2; // a severity letter, four digits, a space and a digit
const LOGCAT = 4; // a digit, a hyphen, two digits, a space and a digit
const QUOTE = 8;
const DASHED = 16; // a digit, a hyphen or a slash, and a digit
const NUMERIC = 32; // a digit, a slash, a dot or a hyphen, and a digit
const COMPACT = 64; // a slash, "_" or a hyphen, then 19 or 20 and a digit
const BASIC = 128; // a digit, T and a digit

const isDigit = (c) => c >= 48 && c <= 57;
// White space as a pattern's \s takes it, and every code beyond ASCII with it: a test that lets
// more through only runs a finder for nothing, while one that let less through would lose a stamp.
export const isSpace = (c) => c === 32 || (c >= 9 && c <= 13) || c > 127;

// The first two letters of the months, by their places in the alphabet: a word that starts with no
// such pair is not looked up. Any code is taken for the second by its low five bits, so a code that
// is no letter may let a word through to monthAt, which decides; a month's letters always pass.
const MONTH_PAIRS = new Uint8Array(27 * 32);
for (const m of MONTHS) MONTH_PAIRS[(m.charCodeAt(0) - 96) * 32 + (m.charCodeAt(1) - 96)] = 1;

// What each ASCII code is to the scan: a digit, a letter, a letter that starts a mark (T, and the
// glog severities I, W, E, F), a quote, or a separator of numbers ("/", "-", "." and "_").
const DIGIT = 1;
const LETTER = 2;
const MARK_LETTER = 3;
const QUOTE_CODE = 4;
const SEPARATOR = 5;
const KIND = new Uint8Array(128);
for (let c = 48; c <= 57; c++) KIND[c] = DIGIT;
for (let c = 65; c <= 90; c++) KIND[c] = KIND[c + 32] = LETTER;
for (const c of 'TIWEF') KIND[c.charCodeAt(0)] = MARK_LETTER;
KIND[34] = QUOTE_CODE;
for (const c of '/-._') KIND[c.charCodeAt(0)] = SEPARATOR;

// The code at `i`, or 0 past the end: reading past it would cost the compiled scan its speed.
const codeAt = (s, i) => (i < s.length ? s.charCodeAt(i) : 0);

/**
 * One scan of a line: the spots of its month words, where a word starts (as the patterns' \b has it)
 * with a month's three letters in any case, pushed onto `months`; and the marks it holds, as bits.
 */
export function scanLine(s, months) {
  let marks = 0;
  // Whether the code before is a word code (\w): a month word starts after any other.
  let inWord = false;
  let before = 0;
  const n = s.length;
  for (let i = 0; i < n; i++) {
    const c = s.charCodeAt(i);
    const kind = c < 128 ? KIND[c] : 0;
    if (kind === LETTER || kind === MARK_LETTER) {
      if (!inWord && i + 2 < n && MONTH_PAIRS[((c | 32) - 96) * 32 + ((s.charCodeAt(i + 1) | 32) & 31)] === 1 &&
        monthAt(s, i) !== 0) {
        months.push(i);
      }
      inWord = true;
      if (kind === MARK_LETTER) {
        if (c === 84) {
          if (isDigit(before) && isDigit(codeAt(s, i + 1))) marks |= BASIC;
        } else if (isDigit(codeAt(s, i + 1)) && isDigit(codeAt(s, i + 2)) && isDigit(codeAt(s, i + 3)) &&
          isDigit(codeAt(s, i + 4)) && codeAt(s, i + 5) === 32 && isDigit(codeAt(s, i + 6))) {
          marks |= GLOG;
        }
      }
    } else if (kind === DIGIT) {
      inWord = true;
    } else {
      inWord = c === 95;
      if (kind === QUOTE_CODE) marks |= QUOTE;
      else if (kind === SEPARATOR) {
        // Between digits, or before a year's first two digits.
        const a = codeAt(s, i + 1);
        if (c !== 95 && isDigit(before) && isDigit(a)) {
          marks |= NUMERIC;
          if (c === 47) marks |= SLASHED | DASHED;
          else if (c === 45) {
            marks |= DASHED;
            if (isDigit(codeAt(s, i + 2)) && codeAt(s, i + 3) === 32 && isDigit(codeAt(s, i + 4))) marks |= LOGCAT;
          }
        }
        if (c !== 46) {
          const b = codeAt(s, i + 2);
          if (((a === 49 && b === 57) || (a === 50 && b === 48)) && isDigit(codeAt(s, i + 3))) marks |= COMPACT;
        }
      }
    }
    before = c;
  }
  return marks;
}

// Where the letters of a word from `at` end.
function wordEnd(s, at) {
  let i = at;
  while (isAsciiLetter(s.charCodeAt(i))) i++;
  return i;
}

// Where a month word from `at` ends, with the dot its pattern allows after it. A pattern's month word
// is followed by no letter, so it takes all the letters there are.
function monthEnd(s, at) {
  const i = wordEnd(s, at);
  return s.charCodeAt(i) === 46 ? i + 1 : i;
}

// After white space from `i`: where the first code that is not white space stands, or -1 when there
// is no white space at `i`.
function pastSpace(s, i) {
  if (!isSpace(s.charCodeAt(i))) return -1;
  let j = i + 1;
  while (isSpace(s.charCodeAt(j))) j++;
  return j;
}

// How many digits stand from `i`.
function digitsFrom(s, i) {
  let j = i;
  while (isDigit(s.charCodeAt(j))) j++;
  return j - i;
}

// A three-letter month word, one or two spaces, the day, a space, and the hour's two digits and the
// minutes' after a colon, as syslog and `ls -l` write "Mar 17 14:05", "Mar  7 14:05": where the
// minutes end, or -1.
function shortMonthThenClock(s, at) {
  if (wordEnd(s, at) !== at + 3 || s.charCodeAt(at + 3) !== 32) return -1;
  const day = s.charCodeAt(at + 4) === 32 ? at + 5 : at + 4;
  const n = digitsFrom(s, day);
  const hour = day + n + 1;
  return (n === 1 || n === 2) && s.charCodeAt(day + n) === 32 && digitsFrom(s, hour) === 2 &&
    s.charCodeAt(hour + 2) === 58 && digitsFrom(s, hour + 3) === 2 ? hour + 5 : -1;
}

// A clock's end, as the syslog and `ls -l` patterns want it: no digit, colon or dot after it.
const clockEnds = (s, i) => {
  const c = s.charCodeAt(i);
  return !isDigit(c) && c !== 58 && c !== 46;
};

// White space, then one or two digits, at `i`: where the digits end, or -1.
function spacedDay(s, i) {
  const j = pastSpace(s, i);
  if (j < 0) return -1;
  const n = digitsFrom(s, j);
  return n === 1 || n === 2 ? j + n : -1;
}

// White space, the day, white space and the hour and its colon, at `i`: date(1)'s " 17 14:05".
function dayThenClock(s, i) {
  const day = spacedDay(s, i);
  if (day < 0) return false;
  const hour = spacedDay(s, day);
  return hour >= 0 && s.charCodeAt(hour) === 58;
}

// "st", "nd", "rd" and "th" after a day, as two codes in small letters.
const suffix = (a, b) => a * 256 + b;
const ST = suffix(115, 116);
const ND = suffix(110, 100);
const RD = suffix(114, 100);
const TH = suffix(116, 104);

const buildFinders = () => [
  {
    // Common and Combined Log Format, and HAProxy's accept date with milliseconds and no zone.
    pattern: () => /\[(\d{1,2}\/[a-z]{3}\/\d{4}:\d{2}:\d{2}:\d{2}(?:[.,]\d{1,9})?(?: [+-]\d{4})?)\]/gi,
    fits: (s, at) => s.charCodeAt(at - 1) === 47 && wordEnd(s, at) === at + 3 && s.charCodeAt(at + 3) === 47,
    read: (m) => spot(m.index + 1, m[1], { fmt: 'dayFirst' }),
  },
  {
    // date(1), ctime, git's default, dmesg -T, Java's and old JavaScript's Date strings.
    pattern: () => new RegExp(
      src(['(?<!\\w)(?:', WD, ',?\\s+)?', MON, '\\s+\\d{1,2}\\s+', CLOCK, '(?:\\s+', MID_ZONE, ')?\\s+\\d{4}(?![\\w:])']),
      'gi',
    ),
    fits: (s, at) => dayThenClock(s, monthEnd(s, at)),
    fromMonth: true,
    read: (m) => spot(m.index, m[0], { zone: true }),
  },
  {
    // RFC 2822 in mail and git headers; the weekday and its comma mark it as a date, not prose.
    pattern: () =>
      new RegExp(src(['(?<!\\w)', WD, ',\\s*\\d{1,2}\\s+', MON, '\\s+\\d{4}\\s+\\d{2}:\\d{2}(?::\\d{2})?(?![\\d:])']), 'gi'),
    fits: (s, at) => {
      if (!isSpace(s.charCodeAt(at - 1))) return false;
      const j = pastSpace(s, monthEnd(s, at));
      return j >= 0 && digitsFrom(s, j) === 4 && isSpace(s.charCodeAt(j + 4));
    },
    read: (m) => spot(m.index, m[0], { zone: true, fmt: 'dayFirst' }),
  },
  {
    // nginx's error log and other slashed year-first stamps: "2023/06/01 09:15:00 [error] …".
    pattern: () => /(?<![\w./])\d{4}\/\d{2}\/\d{2}[ T]\d{2}:\d{2}(?::\d{2}(?:[.,]\d{1,9})?)?(?![\d:])/g,
    needs: SLASHED,
    read: (m) => spot(m.index, m[0], { zone: true, clock: true, fmt: 'ymd' }),
  },
  {
    // BSD syslog (RFC 3164), after a <PRI> or anywhere in a line, with host and program after it.
    pattern: () => new RegExp(`(?<![\\w:])${MON3} {1,2}\\d{1,2} \\d{2}:\\d{2}:\\d{2}(?![\\d:.])`, 'gi'),
    // The seconds too.
    fits: (s, at) => {
      const i = shortMonthThenClock(s, at);
      return i >= 0 && s.charCodeAt(i) === 58 && digitsFrom(s, i + 1) === 2 && clockEnds(s, i + 3);
    },
    fromMonth: true,
    read: (m, s) => (YEAR_NEXT.test(s.slice(m.index + m[0].length, m.index + m[0].length + 40))
      ? null
      : spot(m.index, m[0], { zone: true, fmt: 'monthFirst' })),
  },
  {
    // glog and klog: "I0601 09:15:00.123456   42 file.go:17] …", severity letter, month, day.
    pattern: () => /(?<!\w)[IWEF](\d{2})(\d{2}) (\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?=\s+\d+\s+[^\s:\]]+:\d+\]|$)/g,
    needs: GLOG,
    read: (m, s, opts) =>
      spot(m.index + 1, m[0].slice(1), { result: yearless(m[1], m[2], [m[3], m[4], m[5], m[6]], opts, 'glog') }),
  },
  {
    // Android logcat's threadtime and time formats: "06-01 09:15:00.123  1234  1234 I Tag: …".
    pattern: () =>
      /(?<![\w\-/.:])(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\.(\d{3})(?=\s+\d+\s+\d+\s+[VDIWEFA]\s|\s+[VDIWEFA]\/|$)/g,
    needs: LOGCAT,
    read: (m, s, opts) =>
      spot(m.index, m[0], { result: yearless(m[1], m[2], [m[3], m[4], m[5], m[6]], opts, 'Android logcat') }),
  },
  {
    // Redis: "12:M 01 Jun 2023 09:15:00.123 * …", and before version 3 "[12] 01 Jun 09:15:00.123 * …".
    pattern: () => new RegExp(
      `(?<!\\w)(?:\\d+:[XCSM]|\\[\\d+\\]) (\\d{1,2}) (${MON3}) (?:(\\d{4}) )?` +
        '(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{3}))?(?= [.\\-*#] |$)',
      'gi',
    ),
    // The day before the month word is all the digits there, after "12:M " or "[12] ".
    fits: (s, at) => {
      if (!(wordEnd(s, at) === at + 3 && s.charCodeAt(at + 3) === 32 && isDigit(s.charCodeAt(at + 4)) &&
        s.charCodeAt(at - 1) === 32)) return false;
      let i = at - 2;
      while (isDigit(s.charCodeAt(i))) i--;
      const c = s.charCodeAt(i - 1) | 32;
      return (at - 2 - i === 1 || at - 2 - i === 2) && s.charCodeAt(i) === 32 &&
        (c === 120 || c === 99 || c === 115 || c === 109 || c === 125);
    },
    read: (m, s, opts) => {
      const text = m[0].slice(m[0].indexOf(' ') + 1);
      const month = monthNum(m[2]);
      const t = [m[4], m[5], m[6], m[7]];
      const label = 'Redis log';
      const result = m[3] === undefined
        ? yearless(month, m[1], t, opts, label)
        : single(dateCandidate(makeFields(m[3], month, m[1], t), NO_ZONE, opts, { label }));
      return spot(m.index + m[0].length - text.length, text, { result });
    },
  },
  {
    // A date string quoted inside a longer JSON value: "created_at": "Thu Jun 01 09:15:00 +0000 2023".
    pattern: () => /"([^"\\]{6,64})(?=")/g,
    needs: QUOTE,
    read: (m) => (DATE_HINT.test(m[1])
      ? spot(m.index + 1, m[1], { dates: true })
      : ID_LIKE.test(m[1]) ? spot(m.index + 1, m[1], { fmt: 'ids' }) : null),
  },
  {
    // Numeric dates with the year last, US or European, with a time after them: "11/5/2024 8:00 AM",
    // a CSV cell "17.03.2023 14:05". Not inside a version, an address or a path ("1.2.2023.4").
    pattern: () =>
      new RegExp(`(?<![\\w.\\/:-])\\d{1,2}([/.-])\\d{1,2}\\1\\d{4}(?:${AT_CLOCK})?(?![\\w/:]|[.-]\\d)`, 'gi'),
    needs: NUMERIC,
    read: (m) => spot(m.index, m[0], { zone: true, clock: m[0].includes(':'), fmt: 'yearLast' }),
  },
  {
    // Month word first with a year: "Mar 17, 2023", "Fri, Mar 17, 2023 at 2:05 PM", `ls -l`'s "Mar 17  2022".
    pattern: () =>
      new RegExp(src(['(?<!\\w)(?:', WD, ',?\\s+)?', MON, '\\s+\\d{1,2}(?:st|nd|rd|th)?,?\\s+\\d{4}(?![\\w:])',
        '(?:(?:\\s+at\\s+|\\s*@\\s*|\\s*,?\\s+|t)', CLOCK, ')?(?![\\w:])']), 'gi'),
    fits: (s, at) => {
      let i = spacedDay(s, monthEnd(s, at));
      if (i < 0) return false;
      const after = suffix(s.charCodeAt(i) | 32, s.charCodeAt(i + 1) | 32);
      if (after === ST || after === ND || after === RD || after === TH) i += 2;
      if (s.charCodeAt(i) === 44) i++;
      const j = pastSpace(s, i);
      return j >= 0 && digitsFrom(s, j) >= 4;
    },
    fromMonth: true,
    read: (m) => spot(m.index, m[0], { zone: true, clock: m[0].includes(':'), fmt: 'monthFirst' }),
  },
  {
    // Day, month word, year: PHP's error_log "[17-Mar-2023 14:05:09 UTC]", "17 March 2023 at 14:05",
    // Oracle's and Excel's "17-Mar-23" (a two-digit year only between hyphens).
    pattern: () =>
      new RegExp(src(['(?<![\\w.:/-])(?:', WD, ',?\\s+)?\\d{1,2}(?:st|nd|rd|th)?(?:\\s+(?:of\\s+)?|-)', MON,
        '(?:(?:\\s+|,\\s*|-)\\d{4}|-\\d{2})(?![\\w:])(?:', AT_CLOCK, ')?(?![\\w:])']), 'gi'),
    fits: (s, at) => {
      const before = s.charCodeAt(at - 1);
      if (before !== 45 && !isSpace(before)) return false;
      // A year after white space or a comma, or two digits of one after a hyphen.
      let i = monthEnd(s, at);
      const c = s.charCodeAt(i);
      if (c === 45) return digitsFrom(s, i + 1) >= 2;
      if (c === 44) i = Math.max(i + 1, pastSpace(s, i + 1));
      else i = pastSpace(s, i);
      return i >= 0 && digitsFrom(s, i) >= 4;
    },
    read: (m) => spot(m.index, m[0], { zone: true, clock: m[0].includes(':'), fmt: 'dayFirst', rewrite: withoutOf }),
  },
  {
    // Syslog and `ls -l` without seconds, `last`'s login column: "Mar 17 14:05", in capitals as they print.
    pattern: () =>
      new RegExp(`(?<![\\w:])(?:[A-Z][a-z]{2} )?[A-Z][a-z]{2} {1,2}\\d{1,2} \\d{2}:\\d{2}(?![\\d:.])`, 'g'),
    // The pattern takes any capitalised word; only a month's is read, written as the pattern has it.
    fits: (s, at) => {
      const i = shortMonthThenClock(s, at);
      return i >= 0 && clockEnds(s, i) && s.charCodeAt(at) <= 90 && s.charCodeAt(at + 1) >= 97 && s.charCodeAt(at + 2) >= 97;
    },
    // It starts at the month word or at the word before it: only there can a match start that reads
    // as a stamp, or one that covers the start of such a match.
    fromMonth: true,
    lead: 4,
    read: (m, s) => {
      // The month is the word next to the day; a word the pattern took before it (a weekday, as
      // `last` prints, or a month word of the prose) is left out.
      const at = isAsciiLetter(m[0].charCodeAt(4)) ? m.index + 4 : m.index;
      const text = s.slice(at, m.index + m[0].length);
      if (monthNum(text) === 0) return null;
      if (YEAR_NEXT.test(s.slice(m.index + m[0].length, m.index + m[0].length + 40))) return null;
      return spot(at, text, { zone: true, fmt: 'monthFirst' });
    },
  },
  {
    // Dates without a time: a changelog's "## [2.3.1] - 2023-03-17", a sitemap's <lastmod>,
    // `git log --date=short`, "2023/03/17" in prose. Not inside a path, a version or a longer number.
    pattern: () =>
      new RegExp(`(?<![\\w.\\/:-])\\d{4}([-/])\\d{2}\\1\\d{2}(?:\\s+at\\s+${CLOCK})?(?![\\w\\/:-]|\\.\\d)`, 'g'),
    needs: DASHED,
    read: (m) => spot(m.index, m[0], { zone: m[0].includes(':'), clock: m[0].includes(':'), fmt: 'ymd' }),
  },
  {
    // A compact date in a path segment or a file name: "/backups/20230317/", "db-20230317.sql.gz".
    pattern: () => /[/_-]((?:19|20)\d{6})(?=[/_.-]|$)/g,
    needs: COMPACT,
    read: (m) => spot(m.index + 1, m[1], { fmt: 'compact' }),
  },
  {
    // ISO 8601 basic date-times in text, as iCalendar writes them: "DTSTART:20230317T140509Z",
    // "DTSTART;TZID=Europe/Berlin:20230317T140509".
    pattern: () => /(?<![\w])\d{8}T\d{4}(?:\d{2})?(?:[.,]\d{1,9})?(?!\d)/g,
    needs: BASIC,
    read: (m, s, opts) => {
      const tzid = ICAL_TZID.exec(s.slice(Math.max(0, m.index - 64), m.index));
      const zone = tzid === null ? null : canonicalZone(tzid[1]);
      return zone === null
        ? spot(m.index, m[0], { zone: true, fmt: 'isoBasic' })
        : spot(m.index, m[0], { result: READ.isoBasic(`${m[0]} [${zone}]`, opts) });
    },
  },
  {
    // date(1) in the en_GB locale and its kin, the day before the month: "Fri 17 Mar 14:05:09 GMT 2023".
    pattern: () => new RegExp(
      src(['(?<!\\w)(?:', WD, ',?\\s+)?\\d{1,2}\\s+', MON, '\\s+', CLOCK, '(?:\\s+', MID_ZONE, ')?\\s+\\d{4}(?![\\w:])']),
      'gi',
    ),
    fits: (s, at) => {
      if (!isSpace(s.charCodeAt(at - 1))) return false;
      const i = spacedDay(s, monthEnd(s, at));
      return i >= 0 && s.charCodeAt(i) === 58;
    },
    read: (m) => spot(m.index, m[0], { zone: true }),
  },
];

// Readers the finders above name, filled in by parse.js, which holds them.
export const READ = {};
