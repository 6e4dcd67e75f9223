// The zone picker's search: zones ranked against what a person types (a city, an identifier, a
// country or alias word, a short name such as "pst", an offset such as "utc+8").
import { allZones, canonicalZone, cityName, offsetSeconds, zoneAbbr } from './zone-time.js';
import { SEC_PER_HOUR, SEC_PER_MIN } from './units.js';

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

const OFFSET_QUERY = /^(?:utc|gmt)?([+\-\u2212])(\d{1,2})(?::?(\d{2}))?$/;

/** An offset typed into a search ("utc+8", "+0530", "gmt-3:30"), in seconds, or null. */
export function queryOffset(q) {
  const m = OFFSET_QUERY.exec(q);
  if (m) {
    const sec = Number(m[2]) * SEC_PER_HOUR + Number(m[3] ?? 0) * SEC_PER_MIN;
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
  const listed = allZones();
  const order = [...listed].sort(collator.compare);
  const rank = new Map(order.map((z, i) => [z, i]));
  const popular = new Set(POPULAR.map(canonicalZone));
  return listed.map((zone) => {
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
