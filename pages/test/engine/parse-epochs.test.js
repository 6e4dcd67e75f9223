// Numbers counted from epochs other than Unix time: each row names the documentation of its count.
// Where such a reading lands between 1990 and 2100 it is offered by name and made primary, and the
// Unix readings of the same number never pop up unasked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parse, isConfident } from '../../src/engine/parse.js';

const OPTS = { zone: 'UTC', now: Date.UTC(2024, 10, 5, 12) };
const iso = (ns) => new Date(Number(ns / 1000000n)).toISOString();

// [public source, text, label, instant]; every one 2023-03-17T14:05:09Z or that day.
const COUNTS = [
  ['.NET DateTime.Ticks docs (100 ns since 0001-01-01)', '638146587090000000', '.NET ticks', '2023-03-17T14:05:09.000Z'],
  ['Win32 FILETIME docs (100 ns since 1601-01-01)', '133235355090000000', 'Windows FILETIME', '2023-03-17T14:05:09.000Z'],
  ['Chromium base::Time, WebKit timestamps in History (µs since 1601)', '13323535509000000', 'WebKit/Chrome time',
    '2023-03-17T14:05:09.000Z'],
  ['Excel serial date (1900 date system), DATEVALUE docs', '45002', 'Excel serial date', '2023-03-17T00:00:00.000Z'],
  ['Excel serial date with a time of day', '45002.586909722', 'Excel serial date', '2023-03-17T14:05:09.000Z'],
];

test('counts from other epochs read by name, never confident', () => {
  for (const [source, text, label, want] of COUNTS) {
    const r = parse(text, OPTS);
    const c = r.candidates[r.primary];
    assert.deepEqual([c.label, iso(c.ns), isConfident(r)], [label, want, false], `${source}: ${text}`);
    // The Unix readings stay on offer, and none of them is confident either.
    assert.ok(r.candidates.some((k) => ['s', 'ms', 'us', 'ns'].includes(k.id)), source);
    assert.equal(r.candidates.some((k) => k.confident), false, source);
  }
  // Before, .NET ticks read confidently as Unix nanoseconds in 1990.
  const ticks = parse('638146587090000000', OPTS);
  assert.equal(ticks.candidates.find((k) => k.id === 'ns').confident, false);
  // A unit chosen in the settings stays primary; the named reading is still offered.
  const asNs = parse('638146587090000000', { ...OPTS, numberUnit: 'ns' });
  assert.deepEqual([asNs.candidates[asNs.primary].id, asNs.candidates.at(-1).id], ['ns', 'dotnet']);
});

test('numbers no other epoch fits better keep their Unix readings', () => {
  // [kind, text, primary id]
  const ROWS = [
    ['Unix seconds', '1730793600', 's'],
    ['Unix nanoseconds, 19 digits', '1730793600123456789', 'ns'],
    ['18 digits outside every other window', '173079360012345678', 'ns'],
    ['17 digits outside the WebKit window', '17307936001234567', 'us'],
    ['five digits before 1990 in Excel', '12345', 's'],
    ['five digits from 2100 in Excel', '99999', 's'],
    ['signed five digits', '-45002', 's'],
    ['four-digit port', '8080', 's'],
  ];
  for (const [kind, text, id] of ROWS) {
    const r = parse(text, OPTS);
    assert.equal(r.candidates[r.primary].id, id, `${kind}: ${text}`);
    assert.equal(r.candidates.some((k) => ['dotnet', 'filetime', 'webkit', 'excel'].includes(k.id)), false, kind);
  }
  // None of them pops up inside a line either: the search reads only 10, 13, 16 and 19 digits.
  for (const text of ['ticks=638146587090000000 ok', 'cell 45002 total', 'ft 133235355090000000']) {
    assert.equal(isConfident(parse(text, OPTS)), false, text);
  }
});
