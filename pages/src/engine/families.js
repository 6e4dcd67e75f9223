// Whole-text forms beyond the everyday ones: ASN.1 times as openssl and LDAP print them, ISO week and
// ordinal dates, Oracle's default timestamp, timestamps written as code, Japanese era years, and
// month and weekday names in other languages, rewritten into English words for the readers of
// parse.js. Each recogniser has a cheap gate, since every text that nothing else reads passes here.
import {
  MON, TIME, makeFields, parseZoneTail, dateCandidate, single, monthNum, expandYear, isAsciiLetter, threeLetterKey,
} from './fields.js';
import { civilFromDays, daysFromCivil } from './calendar.js';

const re = (parts, flags = 'i') =>
  new RegExp(parts.map((p) => (p instanceof RegExp ? p.source : p)).join(''), flags);

// --- ASN.1 GeneralizedTime and UTCTime (X.680, RFC 5280 §4.1.2.5): "20230317140509Z", "230317140509Z".
// RFC 5280 wants GeneralizedTime's seconds, so twelve digits are always UTCTime.
const GENERALIZED = /^(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})(?:[.,](\d{1,9}))?(z|[+-]\d{4})$/i;
const UTC_TIME = /^(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})?(z|[+-]\d{4})$/i;

/** ASN.1 times end in Z or an offset, which tells them from plain numbers. */
export function fmtAsn1(s, opts) {
  const c = s.charCodeAt(s.length - 5);
  // The last code by hand: a pattern anchored only at the end is tried at every position of the text.
  const last = s.charCodeAt(s.length - 1);
  if (last !== 122 && last !== 90 && c !== 43 && c !== 45) return null;
  let m = GENERALIZED.exec(s);
  if (m !== null) {
    const tail = parseZoneTail(m[8], opts);
    const f = makeFields(m[1], m[2], m[3], [m[4], m[5], m[6], m[7], undefined]);
    return tail === null ? null : single(dateCandidate(f, tail, opts, { label: 'ASN.1 GeneralizedTime' }));
  }
  m = UTC_TIME.exec(s);
  if (m === null) return null;
  // RFC 5280: two-digit years 50–99 are 19xx, 00–49 are 20xx.
  const yy = Number(m[1]);
  const tail = parseZoneTail(m[7], opts);
  const f = makeFields(yy >= 50 ? 1900 + yy : 2000 + yy, m[2], m[3], [m[4], m[5], m[6], undefined, undefined]);
  return tail === null ? null : single(dateCandidate(f, tail, opts, { label: 'ASN.1 UTCTime' }));
}

// --- ISO 8601 week dates ("2023-W11-5", "2023W115") and ordinal dates ("2023-076"), with a time.
const TIME_PART = re(['(?:[t\\s]', TIME, ')?(.*)$']);
const WEEK = re([/^(\d{4})-?w(\d{2})(?:-?([1-7]))?/, TIME_PART]);
const ORDINAL = re([/^(\d{4})-(\d{3})(?!\d)/, TIME_PART]);

/** Days since 1970 of the Monday of ISO week 1: the week that holds 4 January. */
function isoWeekOne(year) {
  const jan4 = daysFromCivil(year, 1, 4);
  const weekday = (((jan4 + 3) % 7) + 7) % 7; // Monday 0
  return jan4 - weekday;
}

const weeksIn = (year) => (isoWeekOne(year + 1) - isoWeekOne(year)) / 7;

function calendarDate(days, time, rest, opts, label) {
  const tail = parseZoneTail(rest, opts);
  if (tail === null) return null;
  const { year, month, day } = civilFromDays(days);
  return single(dateCandidate(makeFields(year, month, day, time), tail, opts, { label }));
}

export function fmtIsoWeek(s, opts) {
  const c = s.charCodeAt(4);
  if (c !== 45 && c !== 87 && c !== 119) return null; // "-", "W", "w"
  let m = WEEK.exec(s);
  if (m !== null) {
    const year = Number(m[1]);
    const week = Number(m[2]);
    if (week < 1 || week > weeksIn(year)) return null;
    // A week without a day stands for its Monday.
    const days = isoWeekOne(year) + (week - 1) * 7 + Number(m[3] ?? 1) - 1;
    return calendarDate(days, m.slice(4, 9), m[9], opts, 'ISO 8601 week date');
  }
  m = ORDINAL.exec(s);
  if (m === null) return null;
  const year = Number(m[1]);
  const ordinal = Number(m[2]);
  const length = daysFromCivil(year + 1, 1, 1) - daysFromCivil(year, 1, 1);
  if (ordinal < 1 || ordinal > length) return null;
  return calendarDate(daysFromCivil(year, 1, 1) + ordinal - 1, m.slice(3, 8), m[8], opts, 'ISO 8601 ordinal date');
}

// --- Oracle's default TIMESTAMP format, NLS "DD-MON-RR HH.MI.SSXFF AM": "17-MAR-23 02.05.09.000000 PM".
const ORACLE = re([
  '^(\\d{1,2})-', MON, '-(\\d{2}|\\d{4}) (\\d{1,2})\\.(\\d{2})\\.(\\d{2})(?:[.,](\\d{1,9}))?\\s*([ap])\\.?m\\.?(?![a-z])(.*)$',
]);

export function fmtOracle(s, opts) {
  if (s.charCodeAt(2) !== 45 && s.charCodeAt(1) !== 45) return null;
  const m = ORACLE.exec(s);
  if (m === null) return null;
  const tail = parseZoneTail(m[9], opts);
  if (tail === null) return null;
  const f = makeFields(expandYear(m[3]), monthNum(m[2]), m[1], [m[4], m[5], m[6], m[7], m[8]]);
  if (f !== null && m[3].length === 2) f.notes.push(`Two-digit year read as ${f.year}`);
  return single(dateCandidate(f, tail, opts, { label: 'Oracle timestamp' }));
}

// --- Timestamps written as code.
const CODE_NUMBER = /^(?:new\s+)?(?:date|instant\.ofepoch(second|milli)|dateutils\.from_unix|timestamp)\s*\(\s*(-?\d{1,16})l?\s*\)$/i;
const CODE_STRING =
  /^(?:new\s+date|isodate|(?:pd\.)?timestamp|date\.parse|datetime\.fromisoformat|instant\.parse)\s*\(\s*(["'])([^"'\\]{4,64})\1\s*(?:,\s*tz\s*=\s*(["'])([\w/+-]+)\3\s*)?\)$/i;
const PY_DATETIME =
  /^(?:datetime\.)?datetime\(\s*(\d{4}),\s*(\d{1,2}),\s*(\d{1,2})(?:,\s*(\d{1,2}))?(?:,\s*(\d{1,2}))?(?:,\s*(\d{1,2}))?(?:,\s*(\d{1,6}))?\s*(?:,\s*tzinfo\s*=\s*([\w.()]+))?\s*\)$/i;
const PY_UTC = /^(?:datetime\.)?timezone\.utc$|^(?:pytz\.)?utc$|^tzutc\(\)$/i;
const JAVA_LONG = /^(\d{10}(?:\d{3})?)L$/;

/**
 * `new Date(1679061909000)`, `Instant.ofEpochSecond(1679061909L)`, `ISODate("…")`, pandas
 * `Timestamp('…', tz='UTC')`, `datetime.datetime(2023, 3, 17, 14, 5, tzinfo=datetime.timezone.utc)` and a
 * Java long literal: the value inside read by the engine's own readers (`read`), the label the code's.
 */
export function fmtCode(s, opts, read) {
  if (!s.endsWith(')')) {
    if (!s.endsWith('L')) return null;
    const m = JAVA_LONG.exec(s);
    return m === null ? null : read(m[1], opts);
  }
  let m = CODE_NUMBER.exec(s);
  if (m !== null) {
    // Java's Date and JavaScript's Date count milliseconds; Instant says which it takes.
    const unit = m[1] === undefined ? 'ms' : m[1].toLowerCase() === 'second' ? 's' : 'ms';
    return relabel(read(m[2], { ...opts, numberUnit: unit }), 'Code');
  }
  m = CODE_STRING.exec(s);
  if (m !== null) {
    const zone = m[4] === undefined ? '' : ` [${m[4]}]`;
    const r = read(`${m[2]}${zone}`, opts) ?? (zone === '' ? null : read(m[2], opts));
    return relabel(r, 'Code');
  }
  m = PY_DATETIME.exec(s);
  if (m === null) return null;
  const tz = m[8];
  if (tz !== undefined && !PY_UTC.test(tz)) return null;
  const micro = m[7] === undefined ? undefined : m[7].padStart(6, '0');
  const f = makeFields(m[1], m[2], m[3], [m[4] ?? '0', m[5] ?? '0', m[6] ?? (m[7] ? '0' : undefined), micro, undefined]);
  if (f !== null && m[4] === undefined) f.precision = 'day';
  const tail = tz === undefined ? { offsetSec: null, notes: [] } : { offsetSec: 0, label: 'UTC', notes: [] };
  return single(dateCandidate(f, tail, opts, { label: 'Python datetime' }));
}

function relabel(r, label) {
  if (r !== null) for (const c of r.candidates) c.label = `${c.label} (${label.toLowerCase()})`;
  return r;
}

// --- Japanese era years: 令和5年 is 2023. Eras from the Japanese calendar as Intl's ja-JP-u-ca-japanese prints.
const ERAS = new Map([['令和', 2018], ['平成', 1988], ['昭和', 1925], ['大正', 1911], ['明治', 1867]]);
const ERA_YEAR = /(令和|平成|昭和|大正|明治)\s*(元|\d{1,2})\s*年/;

/** The text with its era year written as a Gregorian year, or null when it holds none. */
export function fromJapaneseEra(s) {
  const m = ERA_YEAR.exec(s);
  if (m === null) return null;
  const year = ERAS.get(m[1]) + (m[2] === '元' ? 1 : Number(m[2]));
  return s.replace(ERA_YEAR, `${year}年`);
}

// --- Month and weekday names in other languages, as date(1) and toLocaleString print them.
// [month number, words]; abbreviations without their full stop.
const MONTH_WORDS = [
  [1, 'januar jan janvier janv enero ene gennaio gen janeiro januari stycznia styczeń sty января январь янв ledna leden led ocak oca'],
  [2, 'februar feb février févr fevr febrero febbraio fevereiro fev februari lutego luty lut февраля февраль фев февр února únor úno şubat şub'],
  [3, 'märz mär mrz mars marzo março maart mrt marts marca marzec mar марта март мар března březen bře mart'],
  [4, 'april apr avril avr abril aprile abr kwietnia kwiecień kwi апреля апрель апр dubna duben dub nisan nis'],
  [5, 'mai maggio mag mayo maio mei maj maja мая май května květen kvě mayıs may'],
  [6, 'juni jun juin junio giugno giu junho czerwca czerwiec cze июня июнь июн června červen čvn haziran haz'],
  [7, 'juli jul juillet juil julio luglio lug julho lipca lipiec lip июля июль июл července červenec čvc temmuz tem'],
  [8, 'august aug août agosto ago augustus augusti sierpnia sierpień sie августа август авг srpna srpen srp ağustos ağu'],
  [9, 'september sep sept septembre septiembre settembre set setembro września wrzesień wrz сентября сентябрь сен сент září zář eylül eyl'],
  [10, 'oktober okt octobre oct octubre ottobre ott outubro out października październik paź октября октябрь окт října říjen říj ekim eki'],
  [11, 'november nov novembre noviembre novembro listopada listopad lis ноября ноябрь ноя нояб listopadu kasım kas'],
  [12, 'dezember dez décembre déc diciembre dic dicembre dezembro december dec desember des grudnia grudzień gru декабря декабрь дек prosince prosinec pro aralık ara'],
];
const WEEKDAY_WORDS =
  'montag dienstag mittwoch donnerstag freitag samstag sonntag mo di mi do fr sa so ' +
  'lundi mardi mercredi jeudi vendredi samedi dimanche lun mar mer jeu ven sam dim ' +
  'lunes martes miércoles jueves viernes sábado domingo mié jue vie sáb dom ' +
  'lunedì martedì mercoledì giovedì venerdì sabato domenica gio sab ' +
  'segunda-feira terça-feira quarta-feira quinta-feira sexta-feira seg ter qua qui sex ' +
  'maandag dinsdag woensdag donderdag vrijdag zaterdag zondag ma wo vr za zo ' +
  'måndag tisdag onsdag torsdag fredag lördag söndag mån tis ons tors fre lör sön ' +
  'mandag tirsdag lørdag søndag man tir tor lør søn ' +
  'poniedziałek wtorek środa czwartek piątek sobota niedziela pon wt śr czw pt pią sob niedz nd ' +
  'понедельник вторник среда четверг пятница суббота воскресенье пн вт ср чт пт сб вс ' +
  'pondělí úterý středa čtvrtek pátek neděle po út st čt pá ne ' +
  'pazartesi salı çarşamba perşembe cuma cumartesi pazar pzt sal çar per cum cmt paz';
// Words between the date and the time, or around the year: "um", "à", "de", "kl.", "в", "г.".
const FILLERS = 'um uhr à às a de del di alle ore om kl klo klockan den в г o v ve saat';
// Long zone names some locales print: German MEZ/MESZ, French and Russian forms of UTC.
const ZONE_WORDS = new Map([['mez', 'CET'], ['mesz', 'CEST'], ['msk', 'MSK'], ['мск', 'MSK']]);

const ENGLISH = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// Built on first use, part by part: `orlimo convert` starts an interpreter for each run, where building
// all of it cost a log line read once a millisecond or two. The gate's part is asked of every text
// read whole; the words' part only of a text that passed the gate; the gate's pattern for text beyond
// ASCII only of such a text.
let gateTables = null;
let wordTables = null;
let wideGate = null;

// Asked for every text read whole: the building stands apart, so the JIT compiles only the look-up
// into the readers that ask, not the building, which runs once.
const localeGate = () => gateTables ?? buildGate();
const localeWords = () => wordTables ?? buildWords();

// The month words of other languages that are all ASCII letters and that the English readers do not
// know ("mar" is theirs, "marzo" not): the words the gate looks for in ASCII text.
function asciiMonthWords() {
  const english = new RegExp(`^${MON.source}$`, 'i');
  const out = [];
  for (const [, words] of MONTH_WORDS) {
    for (const w of words.split(' ')) {
      let plain = true;
      for (let i = 0; i < w.length && plain; i++) plain = w.charCodeAt(i) >= 97 && w.charCodeAt(i) <= 122;
      // Every English form starts with an English month's three letters: only those few are matched.
      if (plain && (monthNum(w) === 0 || !english.test(w))) out.push(w);
    }
  }
  return out;
}

function buildGate() {
  const ascii = asciiMonthWords();
  let shortest = Infinity;
  let longest = 0;
  for (const w of ascii) {
    shortest = Math.min(shortest, w.length);
    longest = Math.max(longest, w.length);
  }
  gateTables = {
    ascii,
    asciiWords: new Set(ascii),
    // Their first three letters, and their shortest and longest lengths: a word that fails these is
    // not cut out and looked up.
    asciiStarts: new Set(ascii.map((w) => threeLetterKey(w, 0))),
    shortest,
    longest,
    // Where a word of letters starts with the first two letters of one of the ASCII words: the
    // pattern finds those spots, so the words of a line that start otherwise are never looked at.
    wordStart: new RegExp(`\\b(?:${wordStarts(ascii)})`, 'gi'),
  };
  return gateTables;
}

function buildWords() {
  const monthOf = new Map();
  for (const [n, words] of MONTH_WORDS) for (const w of words.split(' ')) monthOf.set(w, n);
  wordTables = { monthOf, weekdays: new Set(WEEKDAY_WORDS.split(' ')), fillers: new Set(FILLERS.split(' ')) };
  return wordTables;
}

// The gate on text beyond ASCII: a letter outside ASCII, or an ASCII month word the English readers do
// not know.
const wideGatePattern = (t) =>
  wideGate ?? (wideGate = new RegExp(`[\\u00C0-\\u024F\\u0400-\\u04FF]|\\b(?:${t.ascii.join('|')})\\b`, 'i'));

// The two-letter starts of `words`, by their first letter in the order they first come: "j[au]|e[nk]|…".
// Built with plain strings: the iteration a Map of Sets wants cost a cold start half a millisecond.
function wordStarts(words) {
  const firsts = [];
  const seconds = [];
  for (const w of words) {
    const at = firsts.indexOf(w[0]);
    if (at < 0) {
      firsts.push(w[0]);
      seconds.push(w[1]);
    } else if (!seconds[at].includes(w[1])) {
      seconds[at] += w[1];
    }
  }
  return firsts.map((first, i) => `${first}[${seconds[i]}]`).join('|');
}

const NON_ASCII = /[\u0080-\uffff]/;
const isWordCode = (c) => isAsciiLetter(c) || (c >= 48 && c <= 57) || c === 95;

// The gate's answer. On ASCII text it is the same as asking whether some whole word (a run of \w, as
// \b delimits it) is one of the month words, at a fraction of the cost of the pattern's hundred
// alternatives at every position; nearly every line of a log is ASCII. Every month word is a run of
// letters, so only such runs are looked up, and only those whose first two letters some word starts
// with: a pattern of those starts finds them faster than a scan by hand of every character.
function passesGate(s, t, ascii) {
  if (!ascii && NON_ASCII.test(s)) return wideGatePattern(t).test(s);
  const re = t.wordStart;
  re.lastIndex = 0;
  while (re.test(s)) {
    const start = re.lastIndex - 2;
    let end = re.lastIndex;
    while (end < s.length && isAsciiLetter(s.charCodeAt(end))) end++;
    // Letters then a digit or "_" make a word that is no month word; the next word starts after it.
    const letters = end === s.length || !isWordCode(s.charCodeAt(end));
    const n = end - start;
    if (letters && n >= t.shortest && n <= t.longest && t.asciiStarts.has(threeLetterKey(s, start)) &&
      t.asciiWords.has(s.slice(start, end).toLowerCase())) return true;
    re.lastIndex = end;
  }
  return false;
}

// Letters of the Latin, Latin-1, Latin Extended and Cyrillic blocks, with the hyphen of "sexta-feira".
const WORD = /[A-Za-z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u024F\u0400-\u04FF]+(?:-[a-z]+)?\.?/g;
// "17." before a month word, "kl. 14.05.09" with dots in the time (Danish, Norwegian, Finnish).
const DAY_DOT = /(\d{1,2})\.(?=\s)/g;
const DOTTED_TIME = /(?<!\d[.:])\b(\d{1,2})\.(\d{2})(?:\.(\d{2}))?\b(?![.:]\d)/g;

/**
 * The text with month words of other languages as English three-letter months, weekday words and
 * fillers dropped, and dotted times written with colons; null when it holds no such month word.
 * `ascii` says that the caller knows the text to hold no code beyond ASCII.
 */
export function fromLocaleWords(s, ascii) {
  if (!passesGate(s, localeGate(), ascii === true)) return null;
  const { monthOf, weekdays, fillers } = localeWords();
  let months = 0;
  let first = true;
  let t = s.replace(WORD, (word) => {
    const bare = word.replace(/\.$/, '').toLowerCase();
    const atStart = first;
    first = false;
    const month = monthOf.get(bare);
    // A word that is both ("mar" is March and a Tuesday) is the weekday only in front.
    if (atStart && weekdays.has(bare)) return ' ';
    if (month !== undefined) {
      months++;
      return ` ${ENGLISH[month - 1]} `;
    }
    if (weekdays.has(bare) || fillers.has(bare)) return ' ';
    const zone = ZONE_WORDS.get(bare);
    return zone === undefined ? word : ` ${zone} `;
  });
  if (months !== 1) return null;
  t = t.replace(DAY_DOT, '$1').replace(DOTTED_TIME, (m, h, mi, sec) => `${h}:${mi}${sec === undefined ? '' : `:${sec}`}`);
  t = t.replace(/\s*,\s*/g, ' ').replace(/\s+/g, ' ').trim();
  return t === s ? null : t;
}

