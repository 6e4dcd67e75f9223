// Rendering of an instant: integer arithmetic on BigInt nanoseconds, ISO/RFC 2822/SQL texts, zone
// views, epoch counts, relative phrases and copy rows. `now` is always passed in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  floorDiv, toMs, year4, fraction, isoUtc, isoIn, inZone, epochs, relative, copyRows,
} from '../../src/engine/format.js';

const NS = 1000000n;
const at = (isoText) => BigInt(Date.parse(isoText)) * NS;
const T = at('2024-11-05T08:00:00.123Z');

test('floorDiv rounds toward negative infinity; toMs gives epoch milliseconds', () => {
  for (const [a, b, want] of [
    [7n, 2n, 3n], [-7n, 2n, -4n], [7n, -2n, -4n], [-7n, -2n, 3n], [-6n, 2n, -3n], [0n, 5n, 0n], [-1n, NS, -1n],
    [8639999999999999999999n, 1000000000n, 8639999999999n], [5, 2, 2n],
  ]) assert.equal(floorDiv(a, b), want, `${a} / ${b}`);
  for (const [ns, want] of [[T, 1730793600123], [-1n, -1], [999999n, 0], [-1000000n, -1], [-1000001n, -2]]) {
    assert.equal(toMs(ns), want, String(ns));
  }
});

test('year4, fraction and isoUtc', () => {
  for (const [y, want] of [[2024, '2024'], [999, '0999'], [0, '0000'], [9999, '9999'], [10000, '+010000'], [-1, '-000001'], [-271821, '-271821']]) {
    assert.equal(year4(y), want, String(y));
  }
  for (const [ns, want] of [
    [0n, ''], [123000000n, '.123'], [123400000n, '.123400'], [1n, '.000000001'], [1000n, '.000001'],
    [-1n, '.999999999'], [-1000000n, '.999'], [1730793600000000000n, ''],
  ]) assert.equal(fraction(ns), want, String(ns));
  for (const [ns, want] of [
    [1730793600n * 1000000000n, '2024-11-05T08:00:00Z'],
    [T, '2024-11-05T08:00:00.123Z'],
    [-1n, '1969-12-31T23:59:59.999999999Z'],
    [at('+010000-01-01T00:00:00Z'), '+010000-01-01T00:00:00Z'],
    [at('-000001-06-30T12:00:00Z') + 500n, '-000001-06-30T12:00:00.000000500Z'],
  ]) assert.equal(isoUtc(ns), want, String(ns));
});

// The filter's line is computed apart from the zone view, with the date and minute kept between calls:
// it must say what the view's ISO text says, in zones whose offsets hold seconds, either side of the
// epoch and of a minute, at the ends of the range, and when zones take turns on the same minutes.
test('isoIn is the zone view\'s ISO text', () => {
  for (const [ns, zone, want] of [
    [-1n, 'UTC', '1969-12-31T23:59:59.999999999Z'],
    [at('1930-06-01T12:00:00Z') + 1n, 'Europe/Amsterdam', '1930-06-01T13:19:32.000000001+01:19:32'],
    [at('1960-01-01T00:00:00Z') - 1n, 'Africa/Monrovia', '1959-12-31T23:15:29.999999999-00:44:30'],
    [-8639999999999999999999n, 'UTC', '-271821-04-20T00:00:00.000000001Z'],
  ]) assert.equal(isoIn(ns, zone), want, `${ns} ${zone}`);
  const instants = [0n, -1n, T, T + 59999n * NS, T - 1n, at('2024-03-31T00:59:59.999Z'), at('2024-03-31T01:00:00Z'),
    at('1930-06-01T12:00:00Z') + 1000n, at('0999-12-31T23:59:59Z') + 123400000n, -8639999999999999999999n,
    8639999999999999999999n];
  const zones = ['UTC', 'Etc/UTC', 'Europe/Amsterdam', 'Africa/Monrovia', 'America/St_Johns', 'Asia/Kathmandu',
    'Australia/Lord_Howe', 'Europe/Berlin'];
  for (let round = 0; round < 2; round++) {
    for (const ns of instants) for (const zone of zones) assert.equal(isoIn(ns, zone), inZone(ns, zone).iso, `${ns} ${zone}`);
  }
});

test('inZone gives every field of the zone view', () => {
  assert.deepEqual(inZone(T, 'Asia/Kolkata'), {
    zone: 'Asia/Kolkata', offset: '+05:30', gmt: 'UTC+5:30', abbr: null, date: '2024-11-05', time: '13:30:00',
    frac: '.123', ampm: '', dateLong: 'Tue, Nov 5, 2024', dateFull: 'Tuesday, November 5, 2024',
    short: 'Nov 5, 13:30:00', iso: '2024-11-05T13:30:00.123+05:30', sql: '2024-11-05 13:30:00.123',
    rfc2822: 'Tue, 05 Nov 2024 13:30:00 +0530', dayKey: 20241105,
  });
  const h12 = inZone(T, 'Asia/Kolkata', { hour12: true });
  assert.deepEqual([h12.time, h12.ampm, h12.short, h12.iso], ['1:30:00', 'PM', 'Nov 5, 1:30:00 PM', '2024-11-05T13:30:00.123+05:30']);
});

test('inZone texts for UTC, zero offsets, seconds offsets, expanded years and the 12-hour clock', () => {
  const pick = (v, keys) => Object.fromEntries(keys.map((k) => [k, v[k]]));
  for (const [ns, zone, opts, want] of [
    [at('2024-11-05T08:00:00Z'), 'UTC', {},
      { iso: '2024-11-05T08:00:00Z', rfc2822: 'Tue, 05 Nov 2024 08:00:00 +0000', gmt: 'UTC', abbr: 'UTC', frac: '' }],
    [at('2024-01-15T08:00:00Z'), 'Europe/London', {},
      { iso: '2024-01-15T08:00:00+00:00', offset: '+00:00', gmt: 'UTC', abbr: 'GMT' }],
    [at('2024-07-15T08:00:00Z'), 'America/New_York', {},
      { iso: '2024-07-15T04:00:00-04:00', rfc2822: 'Mon, 15 Jul 2024 04:00:00 -0400', abbr: 'EDT', gmt: 'UTC\u22124' }],
    [at('1900-01-01T00:00:00Z'), 'Asia/Shanghai', {},
      { offset: '+08:05:43', gmt: 'UTC+8:05', rfc2822: 'Mon, 01 Jan 1900 08:05:43 +080543', time: '08:05:43' }],
    [at('+010000-03-01T00:00:00Z'), 'UTC', {},
      { date: '+010000-03-01', dateLong: 'Wed, Mar 1, 10000', rfc2822: 'Wed, 01 Mar 10000 00:00:00 +0000', dayKey: 100000301 }],
    [at('2024-11-05T05:00:00Z'), 'Asia/Tokyo', { hour12: true },
      { time: '2:00:00', ampm: 'PM', short: 'Nov 5, 2:00:00 PM', sql: '2024-11-05 14:00:00' }],
    [at('2024-11-05T00:00:00Z'), 'UTC', { hour12: true }, { time: '12:00:00', ampm: 'AM' }],
    [at('2024-11-05T12:00:00Z'), 'UTC', { hour12: true }, { time: '12:00:00', ampm: 'PM' }],
    [at('2024-11-05T11:59:59Z'), 'UTC', { hour12: true }, { time: '11:59:59', ampm: 'AM' }],
    [at('2024-11-05T00:00:00Z'), 'UTC', {}, { time: '00:00:00', ampm: '' }],
    [-1n, 'UTC', {}, { date: '1969-12-31', time: '23:59:59', frac: '.999999999', dateFull: 'Wednesday, December 31, 1969' }],
    // The calendar day in each zone, for comparing days across zones.
    [at('2024-11-05T20:00:00Z'), 'Pacific/Kiritimati', {}, { dayKey: 20241106 }],
    [at('2024-11-05T03:00:00Z'), 'America/Los_Angeles', {}, { dayKey: 20241104 }],
  ]) {
    const v = inZone(ns, zone, opts);
    assert.deepEqual(pick(v, Object.keys(want)), want, `${ns} ${zone} ${JSON.stringify(opts)}`);
  }
});

test('epochs floors every unit', () => {
  assert.deepEqual(epochs(1730793600123456789n), { s: '1730793600', ms: '1730793600123', us: '1730793600123456', ns: '1730793600123456789' });
  assert.deepEqual(epochs(-1n), { s: '-1', ms: '-1', us: '-1', ns: '-1' });
  assert.deepEqual(epochs(0n), { s: '0', ms: '0', us: '0', ns: '0' });
  assert.deepEqual(epochs(-1500000000n), { s: '-2', ms: '-1500', us: '-1500000', ns: '-1500000000' });
});

test('relative phrases, thresholds and rounding', () => {
  const NOW = Date.UTC(2024, 10, 5, 12);
  const after = (sec) => BigInt(NOW) * NS + BigInt(Math.round(sec * 1000)) * NS;
  const DAY = 86400;
  for (const [sec, want] of [
    [0, 'now'], [4, 'now'], [-4.999, 'now'], [5, 'in 5 seconds'], [-5, '5 seconds ago'], [30, 'in 30 seconds'],
    [44.4, 'in 44 seconds'], [44.6, 'in 45 seconds'],
    [-90, '1 minute ago'], [90, 'in 2 minutes'], [45, 'in 1 minute'], [-150, '2 minutes ago'], [-210, '3 minutes ago'],
    [2699, 'in 45 minutes'], [2700, 'in 1 hour'], [-5400, '1 hour ago'], [5400, 'in 2 hours'],
    [64799, 'in 18 hours'], [64800, 'tomorrow'], [-20 * 3600, 'yesterday'], [-1.5 * DAY, 'yesterday'], [-2.5 * DAY, '2 days ago'],
    [25 * DAY, 'in 25 days'], [26 * DAY, 'next month'], [40 * DAY, 'next month'],
    [-40 * DAY, 'last month'], [-100 * DAY, '3 months ago'], [319 * DAY, 'in 10 months'],
    [320 * DAY, 'next year'], [-400 * DAY, 'last year'], [5 * 365.25 * DAY, 'in 5 years'],
    [1000 * 365.25 * DAY, 'in 1,000 years'], [-234567 * 365.25 * DAY, '234,567 years ago'],
  ]) assert.equal(relative(after(sec), NOW), want, `${sec} s`);
  // `now` defaults to the clock.
  assert.equal(relative(BigInt(Date.now()) * NS), 'now');
});

test('copyRows: eight rows, the sixth labelled by the display zone', () => {
  const rows = copyRows(T, inZone(T, 'UTC'));
  assert.deepEqual(rows.map((r) => [r.id, r.label, r.value]), [
    ['s', 'Unix seconds', '1730793600'],
    ['ms', 'Milliseconds', '1730793600123'],
    ['us', 'Microseconds', '1730793600123000'],
    ['ns', 'Nanoseconds', '1730793600123000000'],
    ['iso-utc', 'ISO 8601 UTC', '2024-11-05T08:00:00.123Z'],
    ['iso', 'ISO 8601 UTC', '2024-11-05T08:00:00.123Z'],
    ['rfc2822', 'RFC 2822', 'Tue, 05 Nov 2024 08:00:00 +0000'],
    ['sql', 'SQL datetime', '2024-11-05 08:00:00.123'],
  ]);
  const winter = at('2024-01-15T08:00:00Z');
  const london = copyRows(winter, inZone(winter, 'Europe/London'));
  assert.deepEqual([london[5].label, london[5].value], ['ISO 8601 +00:00', '2024-01-15T08:00:00+00:00']);
  const kolkata = copyRows(T, inZone(T, 'Asia/Kolkata', { hour12: true }));
  assert.deepEqual(kolkata.slice(5).map((r) => r.label + ' ' + r.value), [
    'ISO 8601 +05:30 2024-11-05T13:30:00.123+05:30',
    'RFC 2822 Tue, 05 Nov 2024 13:30:00 +0530',
    'SQL datetime 2024-11-05 13:30:00.123',
  ]);
});
