// Plain numbers in four units, compact dates, identifiers that carry a creation time, and "now".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parse, fmtNumber, fmtIds, compactDate } from '../../src/engine/parse.js';

const NOW = Date.UTC(2024, 10, 5, 12);
const OPTS = { zone: 'UTC', dateOrder: 'MDY', numberUnit: 'auto', now: NOW };
const iso = (ns) => new Date(Number(ns / 1000000n)).toISOString();
const primaryOf = (r) => r.candidates[r.primary];

test('a number reads in every unit that stays in range, the primary by digits or by setting', () => {
  const r = fmtNumber('1730793600', OPTS);
  assert.deepEqual(r.candidates.map((c) => [c.id, c.short, c.label, c.precision, c.confident]), [
    ['s', 's', 'Unix seconds', 's', true],
    ['ms', 'ms', 'Unix milliseconds', 'ms', false],
    ['us', '\u00B5s', 'Unix microseconds', 'us', false],
    ['ns', 'ns', 'Unix nanoseconds', 'ns', false],
  ]);
  assert.deepEqual([r.primary, primaryOf(r).detail, iso(primaryOf(r).ns)], [0, '10 digits', '2024-11-05T08:00:00.000Z']);
  assert.equal(r.candidates.filter((c) => c.detail).length, 1);

  const ms = fmtNumber('1730793600', { ...OPTS, numberUnit: 'ms' });
  assert.deepEqual([ms.primary, iso(primaryOf(ms).ns), primaryOf(ms).confident, primaryOf(ms).detail],
    [1, '1970-01-21T00:46:33.600Z', false, undefined]);

  const AUTO = [
    ['1', 's'], ['99999999999', 's'], ['173079360012', 'ms'], ['17307936001234', 'ms'], ['173079360012345', 'us'],
    ['17307936001234567', 'us'], ['173079360012345678', 'ns'], ['1730793600123456789', 'ns'], ['0000000001730793600', 's'],
  ];
  for (const [text, unit] of AUTO) assert.equal(primaryOf(fmtNumber(text, OPTS)).id, unit, text);
});

test('grouped, signed and fractional numbers', () => {
  for (const text of ['1,730,793,600', '1_730_793_600', '1 730 793 600', '1,730_793 600']) {
    assert.equal(primaryOf(fmtNumber(text, OPTS)).ns, 1730793600000000000n, text);
  }
  for (const text of ['1,7307,93600', '-1,730,793,600', '1,730,793,600.5', ',730,793,600']) {
    assert.equal(fmtNumber(text, OPTS), null, text);
  }

  const half = fmtNumber('1730793600.5', OPTS);
  assert.deepEqual([half.candidates[0].ns, half.candidates[0].precision], [1730793600500000000n, 'ms']);
  assert.equal(half.candidates[1].ns, 1730793600n * 1000000n + 500000n);
  assert.equal(half.candidates[3].ns, 1730793600n); // a fraction of a nanosecond adds nothing
  assert.deepEqual(['1.5', '1.1234', '1.1234567'].map((t) => fmtNumber(t, OPTS).candidates[0].precision), ['ms', 'us', 'ns']);
  assert.equal(fmtNumber('1.1234567891234567891234', OPTS).candidates[0].ns, 1123456789n);

  for (const text of ['+1730793600', '-1730793600']) {
    const r = fmtNumber(text, OPTS);
    assert.equal(r.candidates.some((c) => c.confident), false, text);
  }
  assert.equal(primaryOf(fmtNumber('-1730793600', OPTS)).ns, -1730793600000000000n);
  const minusOne = fmtNumber('-1', OPTS);
  assert.deepEqual(minusOne.candidates.map((c) => c.confident), [false, false, false, false]);

  assert.equal(primaryOf(fmtNumber('946684800', OPTS)).confident, true); // 9 digits, 2000-01-01
  assert.equal(primaryOf(fmtNumber('123456789', OPTS)).confident, false);
  assert.equal(primaryOf(fmtNumber('099999999', OPTS)).confident, false); // 8 significant digits
});

test('the range decides which units remain, and 23 digits are no number', () => {
  // 22 digits: only the nanosecond reading stays below 8.64e21.
  const r = fmtNumber('1730793600123456789012', OPTS);
  assert.deepEqual(r.candidates.map((c) => c.id), ['ns']);
  assert.equal(fmtNumber('9730793600123456789012', OPTS), null);
  assert.equal(fmtNumber('17307936001234567890123', OPTS), null);
  // A wanted unit out of range falls back to the first reading.
  const s = fmtNumber('1730793600123456789012', { ...OPTS, numberUnit: 's' });
  assert.deepEqual([s.primary, s.candidates[0].detail], [0, undefined]);
  // 8,639,999,999,999 seconds is the last whole second in range.
  assert.equal(fmtNumber('8639999999999', { ...OPTS, numberUnit: 's' }).candidates[0].id, 's');
  assert.equal(fmtNumber('8640000000000', { ...OPTS, numberUnit: 's' }).candidates[0].id, 'ms');
});

test('8 and 14 digits also read as a compact date, placed first', () => {
  const d = fmtNumber('20241105', OPTS);
  assert.deepEqual(d.candidates.map((c) => c.id), ['compact', 's', 'ms', 'us', 'ns']);
  assert.deepEqual([d.primary, d.candidates[0].label, d.candidates[0].short, d.candidates[0].confident],
    [0, 'YYYYMMDD', 'date', true]);
  assert.equal(d.candidates.some((c) => c.detail), false);
  assert.deepEqual(d.candidates[0].zone, { kind: 'assumed', id: 'UTC' });

  const dt = fmtNumber('20241105080000', { ...OPTS, zone: 'Asia/Tokyo', numberUnit: 'ms' });
  assert.deepEqual([dt.primary, dt.candidates[0].label, dt.candidates[0].short, dt.candidates[0].precision],
    [0, 'YYYYMMDDHHmmss', 'date-time', 's']);
  assert.equal(iso(dt.candidates[0].ns), '2024-11-04T23:00:00.000Z');

  for (const text of ['20241332', '18991231', '21010101', '20241105250000']) {
    assert.notEqual(fmtNumber(text, OPTS).candidates[0].id, 'compact', text);
  }
  const zeros = fmtNumber('00001730793600', OPTS);
  assert.deepEqual([zeros.candidates[0].id, primaryOf(zeros).id, primaryOf(zeros).detail], ['s', 's', '10 digits']);
  assert.equal(compactDate('21001231', OPTS).label, 'YYYYMMDD');
  assert.equal(compactDate('19000101', OPTS).confident, true);
});

test('identifiers give their creation time', () => {
  const T = '2024-11-05T08:00:00.000Z';
  const CASES = [
    ['6729d0800000000000000000', 'objectid', 'ObjectId', 'MongoDB ObjectId', 's'],
    ['ObjectId("6729d0800000000000000000")', 'objectid', 'ObjectId', 'MongoDB ObjectId', 's'],
    ["objectid( '6729D0800000000000000000' )", 'objectid', 'ObjectId', 'MongoDB ObjectId', 's'],
    ['ObjectId(6729d0800000000000000000', 'objectid', 'ObjectId', 'MongoDB ObjectId', 's'],
    ['0192fb56-7400-7000-8000-000000000000', 'uuid', 'UUIDv7', 'UUID v7', 'ms'],
    ['F4948000-9B4B-11EF-8000-000000000000', 'uuid', 'UUIDv1', 'UUID v1', 'us'],
    ['01JBXNCX000000000000000000', 'ulid', 'ULID', 'ULID', 'ms'],
    ['01jbxncx00000000000000000z', 'ulid', 'ULID', 'ULID', 'ms'],
  ];
  for (const [text, id, short, label, precision] of CASES) {
    const c = fmtIds(text).candidates[0];
    assert.deepEqual([c.id, c.short, c.label, c.precision, c.detail, c.zone, c.confident, iso(c.ns)],
      [id, short, label, precision, 'creation time', null, true, T], text);
  }
  for (const text of [
    '0192fb56-7400-4000-8000-000000000000', // version 4
    '0192fb56-7400-7000-c000-000000000000', // not the RFC 9562 variant
    '01234567890123456789012345', // 26 digits
    '81JBXNCX000000000000000000', // first character above 7
    '01JBXNCX00000000000000000I',
    '6729d080000000000000000', // 23 hex digits
  ]) {
    assert.equal(fmtIds(text), null, text);
  }
  assert.equal(fmtIds('00000000-0000-7000-8000-000000000000').candidates[0].confident, false);
});

test('"now" in either language is the current time and never confident', () => {
  for (const text of ['NOW', '现在', 'now.']) {
    const r = parse(text, OPTS);
    assert.deepEqual([r.candidates[0].ns, r.candidates[0].confident, r.candidates[0].precision],
      [BigInt(NOW) * 1000000n, false, 'ms'], text);
  }
  assert.equal(parse('nowhere', OPTS), null);
});
