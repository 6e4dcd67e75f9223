// What every reading shares: cleaning of selected text, Chinese notation, date fields, zone tails and
// the candidate built from them, including the daylight-saving edges.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  normalize,
  fromChinese,
  expandYear,
  makeFields,
  parseZoneTail,
  dateCandidate,
  monthNum,
  inRange,
  plausible,
  MAX_NS,
} from '../../src/engine/parse.js';

const iso = (ns) => new Date(Number(ns / 1000000n)).toISOString();
const opts = (zone) => ({ zone, dateOrder: 'MDY', numberUnit: 'auto', now: Date.UTC(2024, 10, 5, 12) });

test('normalize cleans and unwraps selected text', () => {
  const CASES = [
    ['"created_at": 1730793600,', '1730793600'],
    ['time=2024-11-05T08:00:00.123Z', '2024-11-05T08:00:00.123Z'],
    ['expires = 2024-11-05 16:00:00', '2024-11-05 16:00:00'],
    ['{"ts": 1730793600}', '1730793600'],
    ['UTC: 2024-11-05 08:00', 'UTC: 2024-11-05 08:00'],
    ['gmt=0', 'gmt=0'],
    ['utc : 2024-11-05', '2024-11-05'], // the space belongs to the key, so it is no longer exactly "utc"
    ['(2024-11-05).', '2024-11-05'],
    ['(((((1730793600)))))', '(1730793600)'], // four passes only
    ['\u00AB 1730793600 \u00BB', '1730793600'],
    ['\u300C2024-11-05\u300D', '2024-11-05'],
    ['[{"1730793600"}];', '1730793600'],
    ['(1730793600]', '(1730793600]'],
    ['\uFF11\uFF17\uFF13\uFF10\uFF17\uFF19\uFF13\uFF16\uFF10\uFF10', '1730793600'],
    ['16\uFF1A00\uFF0C x', '16:00, x'],
    ['\t2024-11-05\r\n\u00A0 08:00\u200B\u3000Z ', '2024-11-05 08:00 Z'],
    ['"', '"'],
    [':;,.', ''],
    [undefined, ''],
    [null, ''],
    [1730793600, '1730793600'],
  ];
  for (const [raw, want] of CASES) assert.equal(normalize(raw), want, JSON.stringify(raw));
});

test('fromChinese rewrites Chinese dates and times', () => {
  const CASES = [
    ['2024年11月5日 下午4点30分', '2024-11-5 16:30'],
    ['2024年11月5日 中午12点', '2024-11-5 12:00'],
    ['2024年11月5日 凌晨12点', '2024-11-5 0:00'],
    ['2024年11月5日星期二 16:00', '2024-11-5 16:00'],
    ['2024 年 11 月 05 号 礼拜天 晚上 8 点 5 分 9 秒', '2024-11-05 20:05:09'],
    ['16点15秒', '16:15秒'], // leftmost-first: the 15 is taken as minutes, the 秒 left over
    ['2024-11-05 16:30分', '2024-11-05 16:30'],
    ['2024-11-05 16:30:15 秒', '2024-11-05 16:30:15'],
    ['上午 9:05:07.5', '9:05:07.5'],
    ['2024-11-05 16:00', '2024-11-05 16:00'], // no Chinese characters: unchanged
  ];
  for (const [s, want] of CASES) assert.equal(fromChinese(s), want, s);
});

test('two-digit years pivot at 69; month words number from 1', () => {
  assert.deepEqual(['68', '69', '00', '99', '2024', '0999'].map(expandYear), [2068, 1969, 2000, 1999, 2024, 999]);
  assert.deepEqual(['jan', 'September', 'DEC.', 'nOv 5', 'Mar 17 14:05'].map(monthNum), [1, 9, 12, 11, 3]);
  // No month: too short, other letters, letters beyond ASCII, and a code whose bits would spell "nov"
  // if they spilled into its neighbour's.
  for (const s of ['', 'no', 'nox', 'n\u0000\u6F76', '\u212Aan', 'j\u00E1n', 12, null]) {
    assert.equal(monthNum(s), 0, JSON.stringify(s));
  }
});

test('makeFields validates dates, times and the meridiem', () => {
  const t = (h, mi, s, frac, mer) => [h, mi, s, frac, mer];
  assert.equal(makeFields(2023, 2, 29), null);
  assert.equal(makeFields(2024, 2, 29).day, 29);
  assert.equal(makeFields(1900, 2, 29), null);
  assert.equal(makeFields(2000, 2, 29).day, 29);
  assert.equal(makeFields(2024, 13, 1), null);
  assert.equal(makeFields(2024, 4, 31), null);
  assert.equal(makeFields(2024, 1, 0), null);

  const f = makeFields(2024, 11, 5, t('8', '00', '00', '1234'));
  assert.deepEqual([f.ms, f.subMs, f.precision], [123, 400000, 'us']);
  assert.deepEqual(
    ['1', '123', '123456', '1234567', '123456789'].map((x) => makeFields(2024, 1, 1, t('0', '00', '00', x)).precision),
    ['ms', 'ms', 'us', 'ns', 'ns'],
  );
  assert.equal(makeFields(2024, 1, 1, t('9', '30')).precision, 'min');
  assert.equal(makeFields(2024, 1, 1).precision, 'day');

  assert.equal(makeFields(2024, 1, 1, t('12', '30', undefined, undefined, 'a')).hour, 0);
  assert.equal(makeFields(2024, 1, 1, t('12', '30', undefined, undefined, 'P')).hour, 12);
  assert.equal(makeFields(2024, 1, 1, t('1', '30', undefined, undefined, 'p')).hour, 13);
  assert.equal(makeFields(2024, 1, 1, t('0', '30', undefined, undefined, 'a')), null);
  assert.equal(makeFields(2024, 1, 1, t('13', '00', undefined, undefined, 'p')), null);
  assert.equal(makeFields(2024, 1, 1, t('24', '00')), null);
  assert.equal(makeFields(2024, 1, 1, t('23', '60')), null);
  assert.equal(makeFields(2024, 1, 1, t('23', '59', '61')), null);

  const leap = makeFields(2016, 12, 31, t('23', '59', '60'));
  assert.equal(leap.second, 59);
  assert.deepEqual(leap.notes, ['Leap second :60 shown as :59']);
});

test('parseZoneTail reads offsets, zones and abbreviations token by token', () => {
  const CASES = [
    // [tail, source zone, offsetSec, label, iana, notes]
    ['', 'UTC', null, undefined, null, []],
    ['Z', 'UTC', 0, 'UTC', null, []],
    ['utc - 5', 'UTC', -18000, 'UTC-5', null, []],
    ['GMT+0000 (Coordinated Universal Time)', 'UTC', 0, 'GMT+0000', null, []],
    ['gmt\u22123:30', 'UTC', -12600, 'GMT\u22123:30', null, []],
    ['+08:05:43', 'UTC', 29143, '+08:05:43', null, []],
    ['-0800', 'UTC', -28800, '-0800', null, []],
    ['(PST)', 'UTC', -28800, 'PST', null, []],
    ['PST', 'UTC', -28800, 'PST', null, []],
    ['CST', 'Asia/Shanghai', 28800, 'CST', null, ['CST is ambiguous \u2014 read as China Standard Time (+08:00)']],
    ['CST', 'Europe/Berlin', -21600, 'CST', null, ['CST is ambiguous \u2014 read as US Central Standard Time (-06:00)']],
    ['ist', 'Europe/Dublin', 3600, 'IST', null, ['IST is ambiguous \u2014 read as Irish Standard Time (+01:00)']],
    ['[u-ca=gregory]', 'UTC', null, undefined, null, []],
    ['[!europe/paris]', 'UTC', null, undefined, 'Europe/Paris', []],
    ['[x-foo]', 'UTC', null, undefined, null, []],
    ['Asia/Calcutta', 'UTC', null, undefined, 'Asia/Kolkata', []],
    ['北京时间', 'UTC', null, undefined, 'Asia/Shanghai', []],
    ['+01:00 +02:00', 'UTC', 7200, '+02:00', null, []], // the later token wins
    ['EST (Eastern Standard Time)', 'UTC', -18000, 'EST', null, []],
    ['America/New_York (EST)', 'UTC', -18000, 'EST', 'America/New_York', []],
    ['+05:30 IST', 'UTC', 19800, '+05:30', null, []], // an offset decides over an abbreviation
    ['Z Z Z Z Z Z Z Z', 'UTC', 0, 'UTC', null, []],
  ];
  for (const [raw, zone, offsetSec, label, iana, notes] of CASES) {
    const tail = parseZoneTail(raw, opts(zone));
    assert.ok(tail, raw);
    assert.deepEqual([tail.offsetSec, tail.label, tail.iana, tail.notes], [offsetSec, label, iana, notes], raw);
  }
  for (const raw of ['[Mars/Base]', 'XYZ', 'Z Z Z Z Z Z Z Z Z', '(Coordinated Universal Time)', '()', '+5', 'Zulu',
    'Mars/Base', 'UTC+', '[Europe/Paris']) {
    assert.equal(parseZoneTail(raw, opts('UTC')), null, raw);
  }
});

test('dateCandidate places wall times, with gap, overlap and mismatch notes', () => {
  const ny = opts('America/New_York');
  const none = { offsetSec: null, notes: [] };
  const at = (y, mo, d, h, mi) => makeFields(y, mo, d, [String(h), String(mi).padStart(2, '0')]);

  const gap = dateCandidate(at(2024, 3, 10, 2, 30), none, ny, { label: 'ISO 8601' });
  assert.equal(iso(gap.ns), '2024-03-10T07:30:00.000Z');
  assert.deepEqual(gap.zone, { kind: 'assumed', id: 'America/New_York' });
  assert.deepEqual(gap.notes, ["That time doesn't exist in America/New_York (clocks jumped forward) \u2014 moved later"]);

  const overlap = dateCandidate(at(2024, 11, 3, 1, 30), none, ny, { label: 'ISO 8601' });
  assert.equal(iso(overlap.ns), '2024-11-03T05:30:00.000Z');
  assert.deepEqual(overlap.notes, ['That time happens twice in America/New_York (clocks went back) \u2014 showing the first']);

  const plain = dateCandidate(at(2024, 7, 1, 12, 0), none, ny, { label: 'x', id: 'mdy', short: 'MM/DD' });
  assert.deepEqual([iso(plain.ns), plain.id, plain.short, plain.notes], ['2024-07-01T16:00:00.000Z', 'mdy', 'MM/DD', []]);

  // An offset and a zone that disagree: the offset decides, and the reader is told.
  const tail = parseZoneTail('+01:00[America/New_York]', ny);
  const mismatch = dateCandidate(at(2024, 7, 1, 12, 0), tail, ny, { label: 'ISO 8601' });
  assert.deepEqual(mismatch.zone, { kind: 'fixed', offsetSec: 3600, label: '+01:00' });
  assert.equal(iso(mismatch.ns), '2024-07-01T11:00:00.000Z');
  assert.deepEqual(mismatch.notes, ["Offset +01:00 doesn't match America/New_York \u2014 used the offset"]);
  const agree = dateCandidate(at(2024, 7, 1, 12, 0), parseZoneTail('-04:00[America/New_York]', ny), ny, { label: 'x' });
  assert.deepEqual(agree.notes, []);

  // A bare offset with no label shows its own form; the field notes come before the tail's.
  const leap = makeFields(2024, 11, 5, ['8', '00', '60']);
  const cst = parseZoneTail('CST', opts('Asia/Shanghai'));
  assert.deepEqual(dateCandidate(leap, cst, ny, { label: 'x' }).notes,
    ['Leap second :60 shown as :59', 'CST is ambiguous \u2014 read as China Standard Time (+08:00)']);
  assert.equal(dateCandidate(at(2024, 1, 1, 0, 0), { offsetSec: -3600, notes: [] }, ny, { label: 'x' }).zone.label,
    '-01:00');

  assert.equal(dateCandidate(null, none, ny, { label: 'x' }), null);
  assert.equal(dateCandidate(at(999, 1, 1, 0, 0), none, ny, { label: 'x' }).confident, false);
  assert.equal(dateCandidate(at(1000, 1, 1, 0, 0), none, ny, { label: 'x' }).confident, true);
  const sub = dateCandidate(makeFields(2024, 1, 1, ['0', '00', '00', '123456789']), none, opts('UTC'), { label: 'x' });
  assert.equal(sub.ns % 1000000000n, 123456789n);
});

test('instant bounds and the plausible window', () => {
  assert.deepEqual([inRange(MAX_NS), inRange(MAX_NS - 1n), inRange(-MAX_NS), inRange(1n - MAX_NS)], [false, true, false, true]);
  const ms = (n) => BigInt(n) * 1000000n;
  assert.equal(plausible(ms(631152000000)), true); // 1990-01-01, included
  assert.equal(plausible(ms(631152000000) - 1n), false);
  assert.equal(plausible(ms(4102444800000)), false); // 2100-01-01, excluded
  assert.equal(plausible(ms(4102444800000) - 1n), true);
});
