// parse never throws, and what it returns is always well formed, over seeded random and hostile texts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parse, inRange, isConfident } from '../../src/engine/parse.js';
import { rng } from '../../tools/rng.mjs';


const SAMPLES = [
  '1730793600', '1730793600123', '-1.5', '+1,730,793,600', '20241105', '20241105080000', '2024-11-05T08:00:00.123Z',
  '2024-11-05 16:00:00 +08:00 [Asia/Shanghai]', '20241105T080000Z', 'Tue Nov 5 08:00:00 UTC 2024',
  'Tue, 05 Nov 2024 08:00:00 GMT', '05/Nov/2024:08:00:00 +0000', 'Nov 5 08:00:00',
  'Tue Nov 05 2024 08:00:00 GMT+0000 (Coordinated Universal Time)', 'Nov 5, 2024 4:00 PM', '05/11/2024', '05-Nov-24',
  '2024年11月5日 下午4点30分', '6729d0800000000000000000', '0192fb56-7400-7000-8000-000000000000',
  'f4948000-9b4b-11ef-8000-000000000000', '01JBXNCX000000000000000000', 'now', '现在', 'time=2024-11-05T08:00:00Z x',
  'Dec 31 23:59:60 CST', '0000-01-01', '9999-12-31T23:59:59.999999999-14:00', '29 Feb 0000 12:00 a.m.',
];
const PIECES = [
  '0', '1', '9', '12', '31', '60', '99', '2024', '0000', '9999', '1730793600', '-', '/', '.', ',', ':', '_', ' ', '  ',
  'T', 't', 'Z', 'z', '+', '\u2212', '@', ' at ', 'am', 'p.m.', 'st', 'th', 'Nov', 'September', 'Tue', 'thurs',
  'UTC', 'GMT', 'utc+8', 'CST', 'IST', 'EST', 'XYZ', '+05:30', '-0800', '[', ']', '(', ')', '{', '}', '"', "'", '`',
  '[Europe/Paris]', '[u-ca=x]', '[!', 'America/New_York', 'Mars/Base', '北京时间', '年', '月', '日', '点', '分', '秒',
  '下午', '凌晨', '星期二', '\uFF11', '\uFF1A', '\u00A0', '\u200B', '\u3000', '\n', '\t', '\uD800', '\uDC00', '\u{1F600}',
  '=', 'key=', '"k": ', 'ObjectId(', 'now', 'e', 'x', '«', '»', '\u300C',
];

function randomText(next) {
  const pick = (list) => list[Math.floor(next() * list.length)];
  if (next() < 0.4) {
    // A real timestamp, mutated a little.
    let s = pick(SAMPLES);
    const edits = Math.floor(next() * 4);
    for (let i = 0; i < edits; i++) {
      const at = Math.floor(next() * (s.length + 1));
      const cut = next() < 0.5 ? 1 : 0;
      s = s.slice(0, at) + (next() < 0.7 ? pick(PIECES) : '') + s.slice(at + cut);
    }
    return s;
  }
  let s = '';
  const n = 1 + Math.floor(next() * 12);
  for (let i = 0; i < n; i++) s += pick(PIECES);
  return s;
}

const ZONES = ['UTC', 'Asia/Shanghai', 'America/New_York', 'Europe/Dublin', 'Pacific/Kiritimati', 'Mars/Base', '', null];
const UNITS = ['auto', 's', 'ms', 'us', 'ns', 'minutes', '', undefined];
const NOWS = [Date.UTC(2024, 10, 5), 0, -8.64e15, 8.64e15, 8.64e15 + 1, NaN, Infinity, 1.5, '1730793600000', undefined];

function adversarial() {
  const out = [];
  for (const n of [160, 161, 1000, 2000, 2001]) {
    out.push(
      '1'.repeat(n), '0'.repeat(n), ' '.repeat(n) + '1', '('.repeat(n / 2) + '1' + ')'.repeat(n / 2),
      '['.repeat(n), ':'.repeat(n), ':'.repeat(n) + 'x', `1730793600${' '.repeat(n)}`, 'x'.repeat(n),
      '2024-11-05 08:00 '.repeat(n / 17), '1730793600 '.repeat(n / 11), `2024-11-05T08:00:00${' Z'.repeat(n / 2)}`,
      `2024-11-05T08:00${' UTC+8'.repeat(n / 6)}`, `2024-11-05 ${'(('.repeat(n / 4)}`, `Nov 5 ${'1 '.repeat(n / 2)}`,
      `${'Tue, '.repeat(n / 5)}05 Nov 2024`, `2024-11-05T${'9'.repeat(n)}`, `${'1-'.repeat(n / 2)}2024`,
      `${'a='.repeat(n / 2)}1`, `"${'"'.repeat(n)}`, '年月日点'.repeat(n / 4), `2024年${'1'.repeat(n)}月`,
      `${'1,'.repeat(n / 2)}000`, `${'0'.repeat(n - 12)}1730793600.5`, `${'f'.repeat(n)}`, `${'01'.repeat(n / 2)}`,
    );
  }
  return out;
}

function checkResult(text, options) {
  const where = typeof text === 'string' ? JSON.stringify(text).slice(0, 80) : typeof text;
  let r;
  assert.doesNotThrow(() => {
    r = parse(text, options);
  }, where);
  if (r === null) return;
  assert.equal(typeof r.text, 'string', where);
  assert.ok(Array.isArray(r.candidates) && r.candidates.length > 0, where);
  assert.ok(Number.isInteger(r.primary) && r.primary >= 0 && r.primary < r.candidates.length, where);
  for (const c of r.candidates) {
    assert.equal(typeof c.ns, 'bigint', where);
    assert.ok(inRange(c.ns), where);
    assert.ok(Array.isArray(c.notes), where);
  }
  if (r.found !== undefined) {
    assert.ok(r.text.includes(r.found), where);
    assert.ok(Number.isInteger(r.more) && r.more >= 0, where);
  }
  assert.equal(typeof isConfident(r), 'boolean');
}

test('parse never throws and answers null or a well-formed result', () => {
  const next = rng(20241105);
  const pick = (list) => list[Math.floor(next() * list.length)];
  for (let i = 0; i < 5000; i++) {
    checkResult(randomText(next), { zone: pick(ZONES), dateOrder: pick(['MDY', 'DMY']), numberUnit: pick(UNITS), now: pick(NOWS) });
  }
  for (const text of adversarial()) checkResult(text, { zone: 'America/New_York', now: Date.UTC(2024, 10, 5) });
  for (const odd of [undefined, null, 42, {}, [], () => 1, Symbol('x')]) checkResult(odd, odd);
});
