// Dates as Japanese, Korean and Chinese locales print them, beyond the Chinese digits-and-marks form
// that fromChinese already rewrites: 午前/午後 and 時分秒, 오전/오후 and 시분초, weekday words, the
// locales' own zone names, Chinese numerals (二〇二三年六月一日) and a bracketed 北京时间.
import { makeFields, parseZoneTail, dateCandidate, single } from './fields.js';

// The long zone names these locales print (CLDR), as the zone-tail reader knows them.
const ZONE_NAMES = [
  [/日本標準時/g, 'JST'],
  [/協定世界時/g, 'UTC'],
  [/(?:대한민국|한국)\s*표준시/g, 'KST'],
  [/협정\s*세계시/g, 'UTC'],
];

const tailOf = (rest, opts) => parseZoneTail(ZONE_NAMES.reduce((t, [re, abbr]) => t.replace(re, ` ${abbr} `), rest), opts);

/**
 * The 24-hour clock from a 12-hour one: Japanese prints 午前0:15 (hours 0–11), Korean 오전 12:15
 * (hours 1–12), so both 0 and 12 are the start of their half of the day.
 */
function clockHour(hour, afternoon) {
  const h = Number(hour);
  if (afternoon === undefined) return h;
  if (h > 12) return null;
  return (h % 12) + (afternoon ? 12 : 0);
}

function localeDate(m, opts, label) {
  const { year, month, day, meridiem, hour, minute, second, rest } = m;
  const h = hour === undefined ? undefined : clockHour(hour, meridiem);
  if (h === null) return null;
  const tail = tailOf(rest, opts);
  if (tail === null) return null;
  const t = h === undefined ? undefined : [String(h), minute ?? '00', second, undefined, undefined];
  return single(dateCandidate(makeFields(year, month, day, t), tail, opts, { label }));
}

const RE_JA = new RegExp(
  '^(\\d{4})(?:年\\s*(\\d{1,2})月\\s*(\\d{1,2})日|/(\\d{1,2})/(\\d{1,2}))\\s*' +
    '(?:[(（][月火水木金土日](?:曜日?)?[)）]|[月火水木金土日]曜日?)?\\s*' +
    '(午前|午後)?\\s*' +
    '(?:(\\d{1,2})(?:時(?:\\s*(\\d{1,2})分)?(?:\\s*(\\d{1,2})秒)?|:(\\d{2})(?::(\\d{2}))?))?' +
    '(.*)$',
);
// Something only Japanese writes, so a date the other recognisers passed over is not taken by accident.
const JA_MARK = /[午時曜]|[(（][月火水木金土日][)）]|日本標準時|協定世界時/;

/** "2023年6月1日(木) 午前9時15分", "2023年6月1日木曜日 9:15:00 GMT+9", "2023/6/1 午後3:00:00". */
export function fmtJapanese(s, opts) {
  if (!JA_MARK.test(s)) return null;
  const m = RE_JA.exec(s);
  if (m === null) return null;
  return localeDate({
    year: m[1],
    month: m[2] ?? m[4],
    day: m[3] ?? m[5],
    meridiem: m[6] === undefined ? undefined : m[6] === '午後',
    hour: m[7],
    minute: m[8] ?? m[10],
    second: m[9] ?? m[11],
    rest: m[12],
  }, opts, 'Japanese date');
}

const RE_KO = new RegExp(
  '^(\\d{4})(?:\\.\\s*(\\d{1,2})\\.\\s*(\\d{1,2})\\.?|년\\s*(\\d{1,2})월\\s*(\\d{1,2})일)\\s*' +
    '(?:[(（][월화수목금토일](?:요일)?[)）]|[월화수목금토일]요일)?\\s*' +
    '(오전|오후|[ap]\\.?m\\.?)?\\s*' +
    '(?:(\\d{1,2})(?::(\\d{2})(?::(\\d{2}))?|시(?:\\s*(\\d{1,2})분)?(?:\\s*(\\d{1,2})초)?))?' +
    '(.*)$',
  'i',
);
// The one mark that can stand in ASCII text: "2023. 6. 1." in front.
export const KO_ASCII_MARK = /^\d{4}\.\s/;
const KO_MARK = new RegExp(`[년월일시분초]|오전|오후|요일|표준시|세계시|${KO_ASCII_MARK.source}`);

/** "2023. 6. 1. 오전 9:15:00", "2023년 6월 1일 목요일 오후 9시 15분 0초 GMT+9". */
export function fmtKorean(s, opts) {
  if (!KO_MARK.test(s)) return null;
  const m = RE_KO.exec(s);
  if (m === null) return null;
  const mer = m[6]?.toLowerCase();
  return localeDate({
    year: m[1],
    month: m[2] ?? m[4],
    day: m[3] ?? m[5],
    meridiem: mer === undefined ? undefined : mer === '오후' || mer.startsWith('p'),
    hour: m[7],
    minute: m[8] ?? m[10],
    second: m[9] ?? m[11],
    rest: m[12],
  }, opts, 'Korean date');
}

const CN_DIGIT = new Map([...'〇一二三四五六七八九'].map((c, i) => [c, i]).concat([['零', 0], ['两', 2]]));
// A run of numerals directly before the unit it counts; 一 in 星期一 counts nothing and is left alone.
const CN_NUMBER = /([〇零一二两三四五六七八九十]+)(?=\s*([年月日号时點点分秒]))/g;

/** The value of a run of Chinese numerals, or null when it is not a number written in one of the usual ways. */
function cnNumber(run, unit) {
  const digits = [...run].map((c) => CN_DIGIT.get(c));
  // Years are written digit by digit (二〇二三); the other fields with 十 for the tens (二十三).
  if (unit === '年' || !run.includes('十')) {
    return digits.includes(undefined) || digits.length > 4 ? null : digits.join('');
  }
  const [tens, ones, ...more] = run.split('十');
  if (more.length > 0 || tens.length > 1 || ones.length > 1) return null;
  const t = tens === '' ? 1 : CN_DIGIT.get(tens);
  const o = ones === '' ? 0 : CN_DIGIT.get(ones);
  return t === undefined || o === undefined ? null : String(t * 10 + o);
}

const BEIJING_WRAPPED = /[(（【[]\s*北京时间\s*[)）】\]]/g;
const BEIJING_FIRST = /^北京时间\s*(.+)$/;
// zh-CN's long and full forms write the zone between the date and the time; zh-TW brackets its offset.
const CN_ZONE_NAME = /中国标准时间/g;
const GMT_OFFSET = '(?:GMT|UTC)[+\\-−]\\d{1,2}(?::?\\d{2})?';
const CN_ZONE_BRACKETED = new RegExp(`\\[(${GMT_OFFSET})\\]`, 'g');
const CN_ZONE_BEFORE_TIME = new RegExp(
  `^(\\d{4}\\s*年\\s*\\d{1,2}\\s*月\\s*\\d{1,2}\\s*日(?:\\s*星期[一二三四五六日天])?)\\s*(${GMT_OFFSET}|北京时间)\\s*(.+)$`,
);

/**
 * Chinese text rewritten where fromChinese leaves it unread: Chinese numerals as digits, and the zone
 * (北京时间 in brackets or in front, 中国标准时间, a bracketed or leading GMT offset) moved after the
 * time, where the zone-tail reader takes it. The text comes back unchanged when it holds none of these.
 */
export function fromChineseExtras(s) {
  const t = s
    .replace(CN_NUMBER, (run, _, unit) => cnNumber(run, unit) ?? run)
    .replace(BEIJING_WRAPPED, ' 北京时间 ')
    .replace(CN_ZONE_NAME, '北京时间')
    .replace(CN_ZONE_BRACKETED, ' $1 ')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(BEIJING_FIRST, '$1 北京时间')
    .replace(CN_ZONE_BEFORE_TIME, '$1 $3 $2');
  return t === s ? s : t;
}
