// The parse entry end to end: every recogniser, the choice of primary reading, extraction from longer
// text and confidence. The clock and the source zone are always passed in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parse, isConfident, parseWhole, extract } from '../../src/engine/parse.js';
import { localZone } from '../../src/engine/zones.js';

const NOW = Date.UTC(2024, 10, 5, 12); // 2024-11-05T12:00:00Z
const BASE = { zone: 'UTC', now: NOW };
const iso = (ns) => new Date(Number(ns / 1000000n)).toISOString();

// The parts of a result a row can speak about; a row names only those it checks.
function summary(r) {
  if (r === null) return null;
  const c = r.candidates[r.primary];
  return {
    ids: r.candidates.map((x) => x.id),
    primary: r.primary,
    label: c.label,
    iso: iso(c.ns),
    zone: c.zone,
    precision: c.precision,
    notes: c.notes,
    detail: c.detail,
    confident: c.confident,
    conf: r.candidates.map((x) => x.confident),
    found: r.found,
    more: r.more,
  };
}

function check(r, want) {
  if (want === null) return assert.equal(r, null);
  const got = summary(r);
  assert.notEqual(got, null, 'expected a result');
  for (const key of Object.keys(want)) assert.deepEqual(got[key], want[key], key);
}

const LONG_100 = `log line written at 1730793600 by the worker ${'x'.repeat(100)}`.slice(0, 100);

const CASES = [
  ['1730793600', {}, {
    ids: ['s', 'ms', 'us', 'ns'], primary: 0, label: 'Unix seconds', iso: '2024-11-05T08:00:00.000Z',
    detail: '10 digits', confident: true, zone: null,
  }],
  ['1730793600123', {}, { primary: 1, iso: '2024-11-05T08:00:00.123Z', confident: true, conf: [false, true, false, false] }],
  ['2024-11-05T08:00:00.123Z', {}, {
    ids: ['date'], label: 'ISO 8601', zone: { kind: 'fixed', offsetSec: 0, label: 'UTC' }, precision: 'ms',
    confident: true, iso: '2024-11-05T08:00:00.123Z',
  }],
  ['2024-11-05T08:00:00Z', {}, { label: 'ISO 8601', precision: 's', iso: '2024-11-05T08:00:00.000Z' }],
  ['2024-11-05 16:00:00', { zone: 'Asia/Shanghai' }, {
    iso: '2024-11-05T08:00:00.000Z', zone: { kind: 'assumed', id: 'Asia/Shanghai' }, label: 'ISO 8601',
  }],
  ['2024-11-05', {}, {
    label: 'ISO 8601 date', precision: 'day', iso: '2024-11-05T00:00:00.000Z', zone: { kind: 'assumed', id: 'UTC' },
  }],
  ['20241105T080000Z', {}, { label: 'ISO 8601 basic', iso: '2024-11-05T08:00:00.000Z' }],
  ['Tue Nov 5 08:00:00 UTC 2024', {}, {
    label: 'Unix date', zone: { kind: 'fixed', offsetSec: 0, label: 'UTC' }, iso: '2024-11-05T08:00:00.000Z',
  }],
  ['Tue, 05 Nov 2024 08:00:00 GMT', {}, {
    label: 'RFC 2822', zone: { kind: 'fixed', offsetSec: 0, label: 'GMT' }, iso: '2024-11-05T08:00:00.000Z',
  }],
  ['05/Nov/2024:08:00:00 +0000', {}, {
    label: 'Common Log Format', zone: { kind: 'fixed', offsetSec: 0, label: '+0000' }, iso: '2024-11-05T08:00:00.000Z',
  }],
  ['Tue Nov 05 2024 08:00:00 GMT+0000 (Coordinated Universal Time)', {}, {
    label: 'JavaScript Date', zone: { kind: 'fixed', offsetSec: 0, label: 'GMT+0000' }, iso: '2024-11-05T08:00:00.000Z',
  }],
  ['Nov 5, 2024 4:00 PM', {}, {
    label: 'Month Day Year', iso: '2024-11-05T16:00:00.000Z', zone: { kind: 'assumed', id: 'UTC' }, precision: 'min',
  }],
  ['Nov 5 08:00:00', {}, {
    label: 'Syslog', iso: '2024-11-05T08:00:00.000Z', notes: ['No year in the text \u2014 assumed 2024'],
  }],
  ['Nov 5 08:00:00', { now: Date.UTC(2024, 10, 4) }, {
    label: 'Syslog', iso: '2023-11-05T08:00:00.000Z', notes: ['No year in the text \u2014 assumed 2023'],
  }],
  ['Nov 5', {}, null],
  ['05/11/2024', {}, {
    ids: ['mdy', 'dmy'], primary: 0, label: 'MM/DD/YYYY', iso: '2024-05-11T00:00:00.000Z',
    notes: ['Could be DD/MM/YYYY too \u2014 switch above'],
  }],
  ['05/11/2024', { dateOrder: 'DMY' }, {
    ids: ['mdy', 'dmy'], primary: 1, label: 'DD/MM/YYYY', iso: '2024-11-05T00:00:00.000Z',
    notes: ['Could be MM/DD/YYYY too \u2014 switch above'],
  }],
  ['13/11/2024', {}, { ids: ['dmy'], iso: '2024-11-13T00:00:00.000Z', notes: [] }],
  ['05.11.2024', {}, { ids: ['dmy'], iso: '2024-11-05T00:00:00.000Z', notes: [] }],
  ['05/05/2024', {}, { ids: ['mdy'], notes: [] }],
  ['05-Nov-24', {}, {
    label: 'Day Month Year', iso: '2024-11-05T00:00:00.000Z', notes: ['Two-digit year read as 2024'],
  }],
  ['2024年11月5日 16:00', {}, {
    label: 'Chinese date', zone: { kind: 'assumed', id: 'UTC' }, iso: '2024-11-05T16:00:00.000Z',
  }],
  ['2024-11-05T08:00:00 XYZ', {}, { found: '2024-11-05T08:00:00', more: 0, label: 'ISO 8601' }],
  ['time=2024-11-05T08:00:00.123Z level=info', {}, {
    found: '2024-11-05T08:00:00.123Z', more: 0, confident: true, iso: '2024-11-05T08:00:00.123Z',
  }],
  ['started 1730793600 and ended 1730793700', {}, { found: '1730793600', more: 1, confident: true }],
  [LONG_100, {}, { found: '1730793600', confident: false, conf: [false, false, false, false] }],
  ['id 17307936001 ok', {}, null],
  ['now', {}, { ids: ['now'], label: 'Now', confident: false, iso: '2024-11-05T12:00:00.000Z' }],
  ['', {}, null],
  ['1'.repeat(2001), {}, null],
];

test('every reading of the edge-case table', () => {
  assert.equal(LONG_100.length, 100);
  for (const [input, options, want] of CASES) {
    const label = `${JSON.stringify(input.slice(0, 60))} ${JSON.stringify(options)}`;
    const r = parse(input, { ...BASE, ...options });
    try {
      check(r, want);
    } catch (e) {
      e.message = `${label}: ${e.message}`;
      throw e;
    }
  }
});

test('text is the normalised input, and the 2000-unit limit applies after normalising', () => {
  assert.equal(parse('  "1730793600",  ', BASE).text, '1730793600');
  // 2,500 characters of which 2,490 are spaces collapse to a short text that reads.
  assert.equal(parse(`${' '.repeat(2490)}1730793600`, BASE).text, '1730793600');
  // A character outside the BMP counts two code units.
  assert.equal(parse(`${'\u{1F600}'.repeat(999)} 1730793600`, BASE), null); // 2009 units
  assert.equal(parse(`${'\u{1F600}'.repeat(994)} 1730793600`, BASE).found, '1730793600'); // 1999 units
});

test('longer text is searched, and a whole-text reading wins over extraction even when unsure', () => {
  // Over 160 units the whole text is never read as one timestamp.
  const long = `${'word '.repeat(40)}2024-11-05T08:00:00Z`;
  assert.equal(parse(long, BASE).found, '2024-11-05T08:00:00Z');
  // "-1" reads whole (four unsure readings) rather than searching.
  const r = parse('-1', BASE);
  assert.equal(r.found, undefined);
  assert.equal(isConfident(r), false);
  // Only confident hits count: a date in the year 0999 is found but passed over.
  assert.equal(extract('0999-01-01 00:00 then 2024-11-05 08:00', { ...BASE, zone: 'UTC', numberUnit: 'auto' }).found,
    '2024-11-05 08:00');
  // The date alternative matches inside a longer run of digits.
  assert.equal(parse('x 992024-11-05 08:00:00Z y', BASE).found, '2024-11-05 08:00:00Z');
  // A zone word followed by a letter is left out of the match.
  assert.equal(parse('at 2024-11-05 08:00 UTCX here', BASE).found, '2024-11-05 08:00');
});

test('isConfident follows the primary candidate', () => {
  assert.equal(isConfident(null), false);
  assert.equal(isConfident(parse('1730793600', BASE)), true);
  assert.equal(isConfident(parse('1730793600', { ...BASE, numberUnit: 'ms' })), false);
  assert.equal(isConfident(parse('0999-01-01', BASE)), false);
});

test('options resolve to defaults: unknown zone, date order, unit and clock', () => {
  // An unknown source zone falls back to the computer's zone.
  const r = parse('2024-07-01 12:00', { zone: 'Mars/Base', now: NOW });
  assert.deepEqual(r.candidates[0].zone, { kind: 'assumed', id: localZone() });
  // Anything but exactly "DMY" is month first.
  assert.equal(parse('05/11/2024', { ...BASE, dateOrder: 'dmy' }).primary, 0);
  // A clock that is not a usable number reads as the current time.
  const now = parse('now', { now: 'soon' }).candidates[0].ns / 1000000n;
  assert.ok(Math.abs(Number(now) - Date.now()) < 60000);
  assert.equal(parse('now', { now: 1e300 }).candidates.length, 1);
  assert.equal(parse('1730793600').candidates.length, 4);
});

test('zone names and annotations after a date', () => {
  const rows = [
    ['2024-07-01 12:00 America/New_York', { kind: 'iana', id: 'America/New_York' }, '2024-07-01T16:00:00.000Z'],
    ['2024-07-01T12:00:00[Europe/Paris]', { kind: 'iana', id: 'Europe/Paris' }, '2024-07-01T10:00:00.000Z'],
    ['2024-07-01T12:00:00+02:00[Europe/Paris][u-ca=gregory]', { kind: 'fixed', offsetSec: 7200, label: '+02:00' },
      '2024-07-01T10:00:00.000Z'],
    ['2024-11-05 16:00 北京时间', { kind: 'iana', id: 'Asia/Shanghai' }, '2024-11-05T08:00:00.000Z'],
    // The abbreviation names the zone; the parenthesis only describes it.
    ['2024-11-05 08:00 EST (Eastern Standard Time)', { kind: 'fixed', offsetSec: -18000, label: 'EST' },
      '2024-11-05T13:00:00.000Z'],
    ['Nov 5, 2024 8:00 AM PST', { kind: 'fixed', offsetSec: -28800, label: 'PST' }, '2024-11-05T16:00:00.000Z'],
  ];
  for (const [text, zone, want] of rows) {
    const c = parse(text, BASE).candidates[0];
    assert.deepEqual(c.zone, zone, text);
    assert.equal(iso(c.ns), want, text);
  }
  assert.equal(parse('2024-11-05 08:00 (Eastern Standard Time)', BASE).found, '2024-11-05 08:00');
});

test('syslog year follows the zone the text names, and gives up on a 29 February that is not', () => {
  // 23:30 on 31 December in Tokyo is already 2025 there when now is 2024-12-31T15:00Z.
  const now = Date.UTC(2024, 11, 31, 15);
  const c = parse('Dec 31 23:30:00 Asia/Tokyo', { zone: 'UTC', now }).candidates[0];
  assert.equal(iso(c.ns), '2024-12-31T14:30:00.000Z');
  assert.deepEqual(c.notes, ['No year in the text \u2014 assumed 2024']);
  const jan = parse('Jan 1 00:30:00 Asia/Tokyo', { zone: 'UTC', now }).candidates[0];
  assert.equal(iso(jan.ns), '2024-12-31T15:30:00.000Z');
  assert.deepEqual(jan.notes, ['No year in the text \u2014 assumed 2025']);
  assert.equal(parseWhole('Feb 29 10:00:00', { ...BASE, now: Date.UTC(2025, 5, 1) }), null);
});

test('recognisers with meridiem, ordinals, "at" and weekday words', () => {
  const rows = [
    ['Tuesday, November 5th, 2024 at 4:30 p.m.', '2024-11-05T16:30:00.000Z', 'Month Day Year'],
    ['5th November 2024, 12:30 am', '2024-11-05T00:30:00.000Z', 'Day Month Year'],
    ['Sept 5 2024 @ 09:15', '2024-09-05T09:15:00.000Z', 'Month Day Year'],
    ['2024/11/05 08:00', '2024-11-05T08:00:00.000Z', 'YYYY/MM/DD'],
    ['2024.11.05_08:00:00,5', '2024-11-05T08:00:00.500Z', 'YYYY/MM/DD'],
    ['20241105T0800.25Z', '2024-11-05T08:00:00.250Z', 'ISO 8601 basic'],
    ['Tue Nov  5 08:00:00 PM +0100 2024', '2024-11-05T19:00:00.000Z', 'Unix date'],
    ['11-05-2024T08:00', '2024-11-05T08:00:00.000Z', 'MM/DD/YYYY'],
  ];
  for (const [text, want, label] of rows) {
    const r = parse(text, BASE);
    assert.ok(r, text);
    const c = r.candidates[r.primary];
    assert.equal(iso(c.ns), want, text);
    assert.equal(c.label, label, text);
  }
  // A date form whose pattern matches but whose fields or tail do not falls through to null.
  for (const text of ['2024-02-30', '2024-11-05 25:00', 'Tue Nov 5 08:00:00 XYZ 2024', '31/31/2024', '0:30 am Nov 5 2024']) {
    assert.equal(parseWhole(text, BASE), null, text);
  }
});
