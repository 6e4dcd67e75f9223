// Cleaning of raw selected text, and the rewriting of Chinese date notation into digits.
// Pure string work; the callers live in parse.js.

// Opening character → closing character of the wrappers that people select along with a value.
export const PAIRS = new Map([
  ['"', '"'],
  ["'", "'"],
  ['`', '`'],
  ['\u201C', '\u201D'],
  ['\u2018', '\u2019'],
  ['(', ')'],
  ['[', ']'],
  ['{', '}'],
  ['<', '>'],
  ['\u00AB', '\u00BB'],
  ['\u300C', '\u300D'],
]);

// U+200B is not white space to a pattern, but it is invisible in a selection, so it counts as a space.
const SPACE_LIKE = /[\u00A0\u2000-\u200B\u202F\u205F\u3000]/g;
const WIDE_DIGIT = /[\uFF10-\uFF19]/g;
const TRAILING_PUNCT = ',;:.';
// `key: value` or `key=value` as it appears in logs, JSON and configuration files.
const KEY_VALUE = /^["']?[A-Za-z_][\w.-]*["']?\s*[:=]\s*./;
// "UTC: 2024-11-05 08:00" and "T=…" name the zone or the time, so they are not keys to cut.
const KEEP_KEY = /^(?:utc|gmt|t)$/i;
// Kept here rather than written in place, where each line with a key would make the patterns anew.
const KEY_END = /[:=]/;
const QUOTES = /["']/g;
const MAX_PASSES = 4;

/** Trims, unifies white space and unwraps quotes, brackets, trailing punctuation and a leading key. */
export function normalize(raw) {
  let s = typeof raw === 'string' ? raw : typeof raw === 'number' || typeof raw === 'bigint' ? String(raw) : '';
  // Most selections are printable ASCII with single spaces: nothing to unify.
  lastPlain = isPlain(s);
  if (!lastPlain) s = unify(s);
  for (let pass = 0; pass < MAX_PASSES; pass++) {
    const before = s;
    s = unwrapOnce(s);
    if (s === before) break;
  }
  return s;
}

// Whether the text the last call cleaned was plain, so that what it gave back is all ASCII: the
// reader of that text need not search it for other codes again.
let lastPlain = false;
export const lastWasPlain = () => lastPlain;

// Printable ASCII, no leading space, no two spaces in a row. Scanned by hand: as a pattern, a space
// with a lookahead at every character, this cost JavaScriptCore a microsecond on a log line.
function isPlain(s) {
  if (s.charCodeAt(0) === 32) return false;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c === 32 ? s.charCodeAt(i + 1) === 32 : c < 0x21 || c > 0x7e) return false;
  }
  return true;
}

// Characters the first steps rewrite; most texts that are not plain hold none, only extra spaces.
const SPECIAL = /[\u00A0\u2000-\u200B\u202F\u205F\u3000\uFF0C\uFF10-\uFF1A]/;
// A run of white space that is not a single space already.
const LOOSE_SPACE = /\s\s+|[^\S ]/g;

function unify(s) {
  if (SPECIAL.test(s)) {
    s = s
      .replace(SPACE_LIKE, ' ')
      .replace(WIDE_DIGIT, (c) => String.fromCharCode(c.charCodeAt(0) - 0xfee0))
      .replaceAll('\uFF1A', ':')
      .replaceAll('\uFF0C', ',');
  }
  return s.replace(LOOSE_SPACE, ' ').trim();
}

function unwrapOnce(s) {
  // Scanned by hand: a pattern anchored at the end would rescan every run of punctuation inside the text.
  let end = s.length;
  while (end > 0 && TRAILING_PUNCT.includes(s[end - 1])) end--;
  if (end < s.length) s = s.slice(0, end).trim();

  if (s.length > 1 && PAIRS.get(s[0]) === s[s.length - 1]) s = s.slice(1, -1).trim();

  if (KEY_VALUE.test(s)) {
    const sep = s.search(KEY_END);
    const key = s.slice(0, sep).replace(QUOTES, '');
    if (!KEEP_KEY.test(key)) s = s.slice(sep + 1).trim();
  }
  return s;
}

const CHINESE_MARK = /[年月日号时點点分秒午晨晚礼周星]/;
const CN_DATE = /(\d{4})\s*年\s*(\d{1,2})\s*月\s*(\d{1,2})\s*[日号]?/;
const CN_WEEKDAY = /(?:星期|周|礼拜)[一二三四五六日天]/;
const CN_PERIOD = /(凌晨|早上|上午|中午|下午|傍晚|晚上)/;
const CN_TIME = /(\d{1,2})\s*[时點点]\s*(?:(\d{1,2})\s*分?)?\s*(?:(\d{1,2})\s*秒)?/;
const CN_MINUTE_MARK = /(\d{1,2}):(\d{2})\s*分/;
const CN_SECOND_MARK = /(\d{1,2}:\d{2}:\d{2})\s*秒/;
const CLOCK = /(\d{1,2})(:\d{2}(?::\d{2}(?:[.,]\d+)?)?)/;
const AFTERNOON = new Set(['下午', '傍晚', '晚上']);
const MORNING = new Set(['凌晨', '早上', '上午']);

const pad2 = (d) => d.padStart(2, '0');

/** Rewrites 2024年11月5日 下午4点30分 as "2024-11-5 16:30"; other text comes back unchanged. */
export function fromChinese(s) {
  if (!CHINESE_MARK.test(s)) return s;
  s = s.replace(CN_DATE, (_, y, mo, d) => `${y}-${mo}-${d} `);
  s = s.replace(CN_WEEKDAY, ' ');
  let period = null;
  s = s.replace(CN_PERIOD, (word) => {
    period = word;
    return ' ';
  });
  s = s.replace(CN_TIME, (_, h, mi, sec) => `${h}:${pad2(mi ?? '0')}${sec === undefined ? '' : `:${pad2(sec)}`}`);
  s = s.replace(CN_MINUTE_MARK, '$1:$2').replace(CN_SECOND_MARK, '$1');
  if (period) {
    s = s.replace(CLOCK, (_, h, rest) => {
      let hour = Number(h);
      if (AFTERNOON.has(period) && hour < 12) hour += 12;
      else if (period === '中午' && hour < 11) hour += 12;
      else if (MORNING.has(period) && hour === 12) hour = 0;
      return `${hour}${rest}`;
    });
  }
  return s.replace(/\s+/g, ' ').trim();
}
