// What every reading of a text shares: instants and their bounds, the unit tables, the calendar
// record of a date and time, the zone that follows it, and the candidate made of the two.
import { utcMs, daysInMonth, wallToEpochMs, offsetSeconds, canonicalZone, formatOffset, wallTime } from './zones.js';
import { NS_PER_MS, MS_PER_SEC } from './units.js';

// ±100,000,000 days around the epoch, the range of an ECMAScript Date, in nanoseconds.
export const MAX_NS = 8640000000000000000000n;
// A reading inside [1990, 2100) is one a person is likely to have selected on purpose.
export const PLAUSIBLE_FROM = 631152000000;
export const PLAUSIBLE_TO = 4102444800000;
const MAX_MS = 8.64e15;

export const inRange = (ns) => ns > -MAX_NS && ns < MAX_NS;

const PLAUSIBLE_FROM_MS = BigInt(PLAUSIBLE_FROM);
const PLAUSIBLE_TO_MS = BigInt(PLAUSIBLE_TO);

/** True when the instant falls between 1990-01-01 (included) and 2100-01-01 (excluded). */
export function plausible(ns) {
  const ms = ns / NS_PER_MS; // BigInt division truncates toward zero
  return ms >= PLAUSIBLE_FROM_MS && ms < PLAUSIBLE_TO_MS;
}

// Whenever units are walked, they are walked in this order.
export const UNITS = ['s', 'ms', 'us', 'ns'];
export const UNIT_NS = { s: 1000000000n, ms: 1000000n, us: 1000n, ns: 1n };
export const UNIT_SHORT = { s: 's', ms: 'ms', us: '\u00B5s', ns: 'ns' };
export const UNIT_LABEL = {
  s: 'Unix seconds',
  ms: 'Unix milliseconds',
  us: 'Unix microseconds',
  ns: 'Unix nanoseconds',
};

// Building blocks spliced into the date patterns of parse.js by their `.source`.
export const MONTHS = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];
export const MON =
  /(jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\.?/;
export const WD =
  /(?:mon(?:day)?|tue(?:s(?:day)?)?|wed(?:nesday)?|thu(?:r(?:s(?:day)?)?)?|fri(?:day)?|sat(?:urday)?|sun(?:day)?)\.?/;
// Groups: hour, minute, second, fraction, meridiem letter.
export const TIME = /(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?(?:\s*([ap])\.?m\.?(?![a-z]))?/;

// The three letters of each month, lower-cased and packed into one number (see threeLetterKey).
const MONTH_KEYS = new Map(MONTHS.map((m, i) => [threeLetterKey(m, 0), i + 1]));

/** Whether a code is an ASCII letter, in either case. */
// Setting bit 5 folds a capital to its small letter and makes no other code one.
export const isAsciiLetter = (c) => (c | 32) >= 97 && (c | 32) <= 122;

/**
 * The three codes of `s` from `at`, lower-cased and packed into one number; -1 when one is beyond
 * ASCII. Codes instead of a lower-cased slice: this runs for every stamp found. The key names a
 * month only for its three letters in any case: no code beyond ASCII lower-cases to a letter of a
 * month's name.
 */
export function threeLetterKey(s, at) {
  const a = s.charCodeAt(at) | 32;
  const b = s.charCodeAt(at + 1) | 32;
  const c = s.charCodeAt(at + 2) | 32;
  // A code beyond ASCII would spill into its neighbour's bits.
  return (a | b | c) < 128 ? (a << 16) | (b << 8) | c : -1;
}

/** 1–12 for a text that starts with a month's first three letters, in any case; 0 otherwise. */
export const monthNum = (s) => MONTH_KEYS.get(threeLetterKey(String(s), 0)) ?? 0;

/** The same for the three letters of `s` from `at`, without cutting them out. */
export const monthAt = (s, at) => MONTH_KEYS.get(threeLetterKey(s, at)) ?? 0;

/** Four-digit years as written; two-digit years pivot at 69 ("68" → 2068, "69" → 1969). */
export function expandYear(y) {
  const n = Number(y);
  if (String(y).length !== 2) return n;
  return n < 69 ? 2000 + n : 1900 + n;
}

const present = (g) => g !== undefined && g !== null;

/**
 * The calendar record of a date and time, or null when it names no real date or time.
 * `t` holds the five time groups (hour, minute, second, fraction, meridiem letter), any absent.
 */
export function makeFields(year, month, day, t) {
  const f = {
    year: Number(year),
    month: Number(month),
    day: Number(day),
    hour: 0,
    minute: 0,
    second: 0,
    ms: 0,
    subMs: 0,
    precision: 'day',
    notes: [],
  };
  if (!Number.isInteger(f.year) || !Number.isInteger(f.month) || !Number.isInteger(f.day)) return null;
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > daysInMonth(f.year, f.month)) return null;
  // Read by index: JavaScriptCore destructures an array through its iterator, which cost more than
  // the rest of the record on every date read.
  const groups = t ?? [];
  const hour = groups[0];
  const minute = groups[1];
  const second = groups[2];
  const fraction = groups[3];
  const meridiem = groups[4];
  if (present(hour)) {
    f.hour = Number(hour);
    f.minute = Number(minute);
    f.precision = 'min';
  }
  if (present(second)) {
    f.second = Number(second);
    f.precision = 's';
  }
  if (present(fraction)) {
    const nanos = Number(fraction.padEnd(9, '0'));
    f.ms = Math.floor(nanos / 1000000);
    f.subMs = nanos % 1000000;
    f.precision = fraction.length <= 3 ? 'ms' : fraction.length <= 6 ? 'us' : 'ns';
  }
  if (present(meridiem)) {
    if (f.hour < 1 || f.hour > 12) return null;
    f.hour = (f.hour % 12) + (meridiem.toLowerCase() === 'p' ? 12 : 0);
  }
  if (!(f.hour <= 23 && f.minute <= 59 && f.second <= 60)) return null;
  if (f.second === 60) {
    f.second = 59;
    f.notes.push('Leap second :60 shown as :59');
  }
  return f;
}

// Abbreviations people write after a time. Where one stands for several zones, the first reading is the
// default and the others apply when the source zone says the writer lives there.
const fixed = (offset) => [{ offset }];
// The names of summer time among them.
const SUMMER_NAME = /^(?:[A-Z]+DT|WEST|CEST|EEST)$/;
export const ABBR = {
  UTC: fixed(0),
  GMT: fixed(0),
  UT: fixed(0),
  Z: fixed(0),
  EST: fixed(-18000),
  EDT: fixed(-14400),
  CDT: fixed(-18000),
  MST: fixed(-25200),
  MDT: fixed(-21600),
  PST: fixed(-28800),
  PDT: fixed(-25200),
  AKST: fixed(-32400),
  AKDT: fixed(-28800),
  HST: fixed(-36000),
  WET: fixed(0),
  WEST: fixed(3600),
  CET: fixed(3600),
  CEST: fixed(7200),
  EET: fixed(7200),
  EEST: fixed(10800),
  MSK: fixed(10800),
  JST: fixed(32400),
  KST: fixed(32400),
  HKT: fixed(28800),
  SGT: fixed(28800),
  AWST: fixed(28800),
  ACST: fixed(34200),
  ACDT: fixed(37800),
  AEST: fixed(36000),
  AEDT: fixed(39600),
  NZST: fixed(43200),
  NZDT: fixed(46800),
  CST: [
    { offset: -21600, name: 'US Central Standard Time' },
    {
      offset: 28800,
      name: 'China Standard Time',
      when: /^Asia\/(Shanghai|Chongqing|Harbin|Urumqi|Hong_Kong|Macau|Taipei)$/,
    },
  ],
  IST: [
    { offset: 19800, name: 'India Standard Time' },
    { offset: 7200, name: 'Israel Standard Time', when: /^Asia\/(Jerusalem|Tel_Aviv)$/ },
    { offset: 3600, name: 'Irish Standard Time', when: /^Europe\/Dublin$/ },
  ],
  BST: [
    { offset: 3600, name: 'British Summer Time' },
    { offset: 21600, name: 'Bangladesh Standard Time', when: /^Asia\/Dhaka$/ },
  ],
  AST: [
    { offset: -14400, name: 'Atlantic Standard Time' },
    { offset: 10800, name: 'Arabia Standard Time', when: /^Asia\/(Riyadh|Baghdad|Kuwait|Qatar|Bahrain|Aden)$/ },
  ],
};

const TAKEN = 1;
const SKIP = 0;
const REJECT = -1;
const MAX_TOKENS = 8;
// Real offsets lie within ±14:00; ±18:00 is the bound of the ISO 8601 profiles and java.time, and no
// format writes more than ±23:59, so anything beyond is a misreading, not a zone.
const MAX_OFFSET = 18 * 3600;

const signOf = (c) => (c === '+' ? 1 : -1); // "-" and U+2212 MINUS SIGN
const num = (g) => (present(g) ? Number(g) : 0);
const hasZone = (t) => t.offsetSec !== null || t.iana !== null;
const isUpper = (w) => w === w.toUpperCase();

function setOffset(tail, offsetSec, label) {
  tail.offsetSec = offsetSec;
  tail.label = label;
  return TAKEN;
}

function setBoundedOffset(tail, sign, h, m, s, label) {
  if (m > 59 || s > 59) return REJECT;
  const off = sign * (h * 3600 + m * 60 + s);
  return Math.abs(off) > MAX_OFFSET ? REJECT : setOffset(tail, off, label);
}

// Tried in order at the front of what is left of the tail; the first that applies takes its match.
// `ctx.apart` tells whether white space stood before the token; `ctx.strict` is set when the tail is
// read after a timestamp found inside longer text, where words are prose unless written like zones.
const TAIL_TOKENS = [
  [/^z(?![a-z])/i, (m, tail) => setOffset(tail, 0, 'UTC')],
  [
    /^(?:utc|gmt|ut)(?:\s*([+\-−])\s*(\d{1,2})(?::?(\d{2}))?)?(?![a-z\d])/i,
    (m, tail, opts, ctx) => {
      // In running text "ut" is Latin more often than Universal Time.
      if (ctx.strict && /^ut(?!c)/i.test(m[0]) && !m[0].startsWith('UT')) return SKIP;
      const label = m[0].replace(/\s+/g, '').toUpperCase();
      if (!present(m[1])) return setOffset(tail, 0, label);
      return setBoundedOffset(tail, signOf(m[1]), num(m[2]), num(m[3]), 0, label);
    },
  ],
  [
    /^([+\-−])(\d{2})(?::?(\d{2}))?(?::?(\d{2}))?(?!\d)/,
    (m, tail) => setBoundedOffset(tail, signOf(m[1]), num(m[2]), num(m[3]), num(m[4]), m[0]),
  ],
  [
    // A one-digit hour ("-4", "+5:30") only where white space sets it apart: glued to what precedes
    // it ("2024-11-05-1") it reads as part of that number, so a bare "+5" is no offset.
    /^([+\-−])(\d)(?::(\d{2}))?(?![\w:])/,
    (m, tail, opts, ctx) => (ctx.apart ? setBoundedOffset(tail, signOf(m[1]), num(m[2]), num(m[3]), 0, m[0]) : SKIP),
  ],
  [
    // RFC 9557 zone annotation, "[Europe/Paris]" or "[!Europe/Paris]".
    /^\[!?([a-z][\w+-]*(?:\/[\w+-]+)*)\]/i,
    (m, tail) => {
      const zone = canonicalZone(m[1]);
      if (zone !== null) tail.iana = zone;
      // "[u-ca]"-style keys are annotations we may ignore; any other unknown name is a wrong zone.
      else if (!/^[a-z]-/i.test(m[1])) return REJECT;
      return TAKEN;
    },
  ],
  [/^\[!?[a-z]-[^\]]*\]/i, () => TAKEN],
  [
    /^\(([^)]*)\)/,
    (m, tail, opts, ctx) => {
      const inner = readTail(m[1], opts, ctx.strict);
      if (inner.rest.trim() === '' && (hasZone(inner.tail) || inner.tail.abbr !== null)) {
        if (tail.offsetSec === null) tail.offsetSec = inner.tail.offsetSec;
        if (tail.iana === null) tail.iana = inner.tail.iana;
        if (tail.abbr === null) tail.abbr = inner.tail.abbr;
        if (tail.label === undefined && inner.tail.label !== undefined) tail.label = inner.tail.label;
        return TAKEN;
      }
      // A description of a zone already named ("EST (Eastern Standard Time)") is taken and ignored;
      // a parenthesis that names nothing, after nothing, is not a zone. In running text only a
      // parenthesis that reads like a zone's name is taken: "(pid 42)" belongs to the line.
      const named = hasZone(tail) || tail.abbr !== null;
      return named && (!ctx.strict || ZONE_NAME_WORDS.test(m[1])) ? TAKEN : REJECT;
    },
  ],
  [
    /^([a-z]+(?:\/[\w+-]+)+)/i,
    (m, tail) => {
      const zone = canonicalZone(m[1]);
      if (zone === null) return SKIP;
      tail.iana = zone;
      return TAKEN;
    },
  ],
  [
    /^北京时间/,
    (m, tail) => {
      tail.iana = 'Asia/Shanghai';
      return TAKEN;
    },
  ],
  [
    /^([a-z]{2,5})(?![a-z])/i,
    (m, tail, opts, ctx) => {
      const key = m[1].toUpperCase();
      // "ist" and "est" are words in German and French; an abbreviation in running text is written in capitals.
      if (!Object.hasOwn(ABBR, key) || (ctx.strict && !isUpper(m[1]))) return SKIP;
      tail.abbr = key;
      return TAKEN;
    },
  ],
];

// "(Eastern Standard Time)", "(Central European Summer Time)": a zone's name spelt out.
const ZONE_NAME_WORDS = /\btime\s*$/i;

// Every token's pattern starts with a character of a small set: the tokens that may start with each
// character, so a word of prose after a time costs two patterns rather than ten. Built on first use.
let tokensByStart = null;
const NO_TOKENS = [];

function buildTokensByStart() {
  const byStart = new Map();
  const add = (c, i) => {
    if (!byStart.has(c)) byStart.set(c, []);
    byStart.get(c).push(TAIL_TOKENS[i]);
  };
  const letters = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ';
  // [first characters, index in TAIL_TOKENS], in the order of TAIL_TOKENS.
  const starts = [['zZ', 0], ['uUgG', 1], ['+-\u2212', 2], ['+-\u2212', 3], ['[', 4], ['[', 5], ['(', 6],
    [letters, 7], ['\u5317', 8], [letters, 9]];
  for (const [chars, i] of starts) for (const c of chars) add(c, i);
  return byStart;
}

// A word of letters that starts with none of z, u or g is tried as a zone name (letters, then a
// slash) and as an abbreviation (two to five letters); a word of prose after a time, which is neither,
// is passed over without either pattern.
function proseWord(rest) {
  const first = rest.charCodeAt(0) | 32;
  if (first < 97 || first > 122 || first === 122 || first === 117 || first === 103) return false;
  let end = 1;
  while (isAsciiLetter(rest.charCodeAt(end))) end++;
  if (rest.charCodeAt(end) === 47) return false;
  return end < 2 || end > 5 || !ABBR_KEYS.has(letterKey(rest, end));
}

// Up to five ASCII letters in any case as one number, five bits a letter: a word is looked up among
// the abbreviations without being cut out and put in capitals.
function letterKey(s, n) {
  let key = 0;
  for (let i = 0; i < n; i++) key = key * 32 + ((s.charCodeAt(i) | 32) - 96);
  return key;
}

const ABBR_KEYS = new Set(Object.keys(ABBR).map((k) => letterKey(k, k.length)));
// The readings by name, in a map: a property read by a name that varies goes through the engine's
// shared cache of property shapes, which other code in the page may crowd.
const ABBR_READINGS = new Map(Object.entries(ABBR));

function takeToken(rest, tail, opts, ctx) {
  tokensByStart ??= buildTokensByStart();
  const tokens = tokensByStart.get(rest[0]) ?? NO_TOKENS;
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    const m = token[0].exec(rest);
    if (m === null) continue;
    const r = token[1](m, tail, opts, ctx);
    if (r === REJECT) return -1;
    if (r === TAKEN) return m[0].length;
  }
  return -1;
}

/**
 * Takes zone tokens from the front of `raw` until one does not read or eight are taken. Answers the
 * tail, how many code units of `raw` the tokens used, and the `rest` that was not read.
 */
function readTail(raw, opts, strict) {
  const tail = { offsetSec: null, iana: null, abbr: null, notes: [] };
  let rest = raw ?? '';
  let used = 0;
  for (let tokens = 0; tokens < MAX_TOKENS; tokens++) {
    const trimmed = rest.trimStart();
    if (trimmed === '') break;
    const took = proseWord(trimmed) ? -1 : takeToken(trimmed, tail, opts, { apart: trimmed.length < rest.length, strict });
    if (took < 0) break;
    used += rest.length - trimmed.length + took;
    rest = trimmed.slice(took);
  }
  // An abbreviation next to an offset or a zone is not resolved: those are more exact. An offset that no
  // reading of the abbreviation beside it allows is no offset: "14:00-15:30 CET" and "08:00-09:00 PST"
  // are ranges. A reading allows its own offset and the other side of its summer change, as written by
  // clocks that keep one name all year: an hour east for a winter name ("-07:00 PST"), an hour west
  // for a summer one ("-08:00 PDT").
  if (tail.abbr !== null && tail.offsetSec !== null) {
    const season = SUMMER_NAME.test(tail.abbr) ? -3600 : 3600;
    if (!ABBR_READINGS.get(tail.abbr).some((r) => tail.offsetSec === r.offset || tail.offsetSec === r.offset + season)) tail.clash = true;
  }
  if (tail.abbr !== null && !hasZone(tail)) {
    const readings = ABBR_READINGS.get(tail.abbr);
    const pick = readings.find((r) => r.when?.test(opts.zone)) ?? readings[0];
    tail.offsetSec = pick.offset;
    tail.label = tail.abbr;
    if (readings.length > 1) {
      tail.notes.push(`${tail.abbr} is ambiguous \u2014 read as ${pick.name} (${formatOffset(pick.offset)})`);
    }
  }
  return { tail, used, rest };
}

/**
 * Reads the text after a date and time as a zone: offsets, zone names, abbreviations, annotations.
 * Null when any part of it is not a zone, so trailing words reject the reading they follow.
 */
export function parseZoneTail(raw, opts) {
  const { tail, rest } = readTail(raw, opts, false);
  return rest.trim() === '' && tail.clash !== true ? tail : null;
}

/**
 * The zone written after a timestamp found inside longer text: the tail of the tokens that read, how
 * many code units of `after` they used, and `unsure` when what stops the reading looks like a zone
 * this engine cannot read, so a reading in the assumed zone would be a guess.
 */
export function zoneAfter(after, opts) {
  const { tail, used, rest } = readTail(after, opts, true);
  if (tail.clash === true) return { tail, used, unsure: true, clash: true };
  return { tail, used, unsure: zoneLike(rest.trimStart()) };
}

// Zone abbreviations in real use that ABBR does not resolve (many stand for several zones).
const OTHER_ABBR = (
  'ACT ACWST ADT AFT ALMT AMST AMT ANAT AQTT ART AWDT AZOST AZOT AZT BDT BNT BOT BRST BRT BTT CAT CCT ' +
  'CHADT CHAST CHOT CHST CKT CLST CLT COT CVT CXT DAVT EAST EASST EAT ECT EGST EGT FET FJT FKST FKT ' +
  'FNT GALT GAMT GFT GILT GST GYT HDT HKST HOVT ICT IDT IRDT IRKT IRST JDT KGT KOST KRAT LHDT LHST ' +
  'LINT MAGT MAWT MEST MET MHT MMT MSD MUT MVT MYT NCT NDT NFT NOVT NPT NRT NST NUT OMST PET PETT PGT ' +
  'PHOT PHST PHT PKT PMDT PMST PONT PWT PYST PYT RET SAKT SAMT SAST SBT SCT SRET SRT SST SYOT TAHT ' +
  'TFT TJT TKT TLT TMT TOT TRT TVT ULAT UYST UYT UZT VET VLAT VOST VUT WAKT WAST WAT WFT WGST WGT ' +
  'WIB WIT WITA WST YAKT YEKT'
).split(' ');
const SIGNED_LIKE = /^[+\-−]\d/; // an offset out of bounds, or glued to the time with a one-digit hour
const UTC_LIKE = /^(?:utc|gmt)\s*[+\-−]/i;
const ANNOTATION_LIKE = /^\[!?[a-z]+\/[^\]]*\]/i; // an annotation naming an unknown zone
const REGION_LIKE = /^(?:africa|america|antarctica|arctic|asia|atlantic|australia|europe|indian|pacific|etc)\/\w/i;
const SPELT_LIKE = /^\([^)]*\btime\s*\)/i;
// Built on first use: a pattern of a hundred and fifty words costs every run of `orlimo convert` its
// building, and only a word in capitals after a time that no other reading takes asks it.
let otherAbbrPattern = null;
const otherAbbrLike = () => (otherAbbrPattern ??= new RegExp(`^(?:${OTHER_ABBR.join('|')})(?![A-Za-z])`));

// Those that may start with each character: a sign, "[", "(" or a letter of "utc", "gmt", a region
// or an abbreviation in capitals; most words after a time in a line start otherwise.
function zoneLike(text) {
  const c = text.charCodeAt(0);
  if (c === 43 || c === 45 || c === 0x2212) return SIGNED_LIKE.test(text);
  if (c === 91) return ANNOTATION_LIKE.test(text);
  if (c === 40) return SPELT_LIKE.test(text);
  const lower = c | 32;
  return ((lower === 117 || lower === 103) && UTC_LIKE.test(text)) ||
    ((lower === 97 || lower === 101 || lower === 105 || lower === 112 || lower === 117) && REGION_LIKE.test(text)) ||
    (c >= 65 && c <= 90 && otherAbbrLike().test(text));
}

// wallToEpochMs marks a wall time that does not occur exactly once.
const SHIFT_NOTE = {
  gap: (zone) => `That time doesn't exist in ${zone} (clocks jumped forward) \u2014 moved later`,
  overlap: (zone) => `That time happens twice in ${zone} (clocks went back) \u2014 showing the first`,
};

/**
 * One reading of a text: the calendar record `f` placed in time by its zone tail, or null when the
 * record is invalid or the instant out of range. `meta` gives `label` and optionally `id`, `short`.
 */
export function dateCandidate(f, tail, opts, meta) {
  if (f === null || f === undefined) return null;
  const notes = joined(f.notes, tail.notes);
  const iana = tail.iana ?? null;
  let ms;
  let zone;
  if (tail.offsetSec !== null && tail.offsetSec !== undefined) {
    const off = tail.offsetSec;
    ms = utcMs(f.year, f.month, f.day, f.hour, f.minute, f.second, f.ms) - off * 1000;
    zone = { kind: 'fixed', offsetSec: off, label: tail.label ?? formatOffset(off) };
    if (iana !== null && offsetSeconds(ms, iana) !== off) {
      notes.push(`Offset ${formatOffset(off)} doesn't match ${iana} \u2014 used the offset`);
    }
  } else {
    const id = iana ?? opts.zone;
    const read = wallToEpochMs(f, id);
    ms = read.ms;
    zone = { kind: iana !== null ? 'iana' : 'assumed', id };
    if (read.mark) notes.push(SHIFT_NOTE[read.mark](id));
  }
  if (!Number.isFinite(ms) || Math.abs(ms) > MAX_MS) return null;
  // Most dates have no digits past the millisecond, and BigInt of a number is slow in JavaScriptCore.
  const ns = f.subMs === 0 ? BigInt(ms) * NS_PER_MS : BigInt(ms) * NS_PER_MS + BigInt(f.subMs);
  if (!inRange(ns)) return null;
  return {
    id: meta.id ?? 'date',
    short: meta.short ?? 'date',
    label: meta.label,
    ns,
    zone,
    precision: f.precision,
    notes,
    confident: f.year >= 1000 && f.year <= 9999,
  };
}

// Copied by hand: JavaScriptCore runs a spread through the iterator protocol, and V8's concat is
// slower than either; this is asked for every date read.
function joined(a, b) {
  const out = [];
  for (let i = 0; i < a.length; i++) out.push(a[i]);
  for (let i = 0; i < b.length; i++) out.push(b[i]);
  return out;
}

/** The partial parse result of one reading, or null. */
export const single = (c) => (c ? { candidates: [c], primary: 0 } : null);

const DAY_MS = 86400000;

// The year where a log is read: every stamp of the log asks it again, with a `now` in the same second
// and zone, and the zone's calendar is not cheap. A wall time depends only on the second, so the last
// answer holds for the whole of that second.
const lastYear = { sec: NaN, zone: null, year: 0 };

function yearAt(now, zone) {
  const sec = Math.floor(now / MS_PER_SEC);
  if (sec !== lastYear.sec || zone !== lastYear.zone) {
    lastYear.year = wallTime(now, zone).year;
    lastYear.sec = sec;
    lastYear.zone = zone;
  }
  return lastYear.year;
}

/**
 * A reading of a stamp that leaves the year out (syslog, glog, logcat): `build(year)` with this year
 * where the text is, or the year before when that lies more than a day ahead of `opts.now`, so
 * December's lines read in January land in the right year. The note says which year was assumed.
 */
export function withAssumedYear(build, zone, opts) {
  let year = yearAt(opts.now, zone);
  let c = build(year);
  if (c !== null && Number(c.ns / NS_PER_MS) > opts.now + DAY_MS) {
    year -= 1;
    c = build(year);
  }
  if (c !== null) c.notes.unshift(`No year in the text \u2014 assumed ${year}`);
  return c;
}
