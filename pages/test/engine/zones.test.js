// Zone arithmetic: calendar fields, offsets, wall times read back (gaps and overlaps), names, short
// names, labels and the ranked search. TZ is America/New_York (set by the test command).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import {
  utcMs, daysInMonth, wallTime, offsetSeconds, wallToEpochMs, canonicalZone, localZone, zoneAbbr,
  formatOffset, gmtLabel, cityName, allZones, queryOffset, searchZones, isUtc, POPULAR, WEEKDAY,
} from '../../src/engine/zones.js';
import { parseRule, ruleOffset } from '../../src/engine/zones-rule.js';

const iso = (ms) => new Date(ms).toISOString();
const JAN = Date.UTC(2024, 0, 15, 12);
const JUL = Date.UTC(2024, 6, 15, 12);
const SH1900 = Date.UTC(1900, 0, 1);

// An independent reading of proleptic Gregorian fields (Date.UTC maps years 0–99 to 1900–1999).
function dateMs(y, mo, d, h = 0, mi = 0, s = 0, ms = 0) {
  const t = new Date(0);
  t.setUTCFullYear(y, mo - 1, d);
  t.setUTCHours(h, mi, s, ms);
  return t.getTime();
}

test('utcMs counts proleptic Gregorian days with years taken as given', () => {
  for (const args of [
    [1970, 1, 1], [2000, 2, 29, 12], [2024, 11, 5, 8, 0, 0, 123], [1969, 12, 31, 23, 59, 59, 999],
    [24, 3, 1], [0, 1, 1], [-1, 12, 31, 23, 59, 59], [1600, 2, 29], [9999, 12, 31, 23, 59, 59, 999],
    [275760, 9, 13],
  ]) {
    assert.equal(utcMs(...args), dateMs(...args), args.join(','));
  }
  assert.equal(utcMs(1970, 1, 2), 86400000, 'time fields default to 0');
});

test('daysInMonth', () => {
  for (const [y, m, want] of [
    [2023, 1, 31], [2023, 2, 28], [2024, 2, 29], [1900, 2, 28], [2000, 2, 29], [0, 2, 29], [-4, 2, 29],
    [2023, 4, 30], [2023, 12, 31],
  ]) assert.equal(daysInMonth(y, m), want, `${y}-${m}`);
});

test('wallTime gives the fields of the second that holds the instant, also before the epoch', () => {
  const f = (year, month, day, hour, minute, second, weekday) => ({ year, month, day, hour, minute, second, weekday });
  for (const [ms, zone, want] of [
    [-1, 'UTC', f(1969, 12, 31, 23, 59, 59, 3)],
    [-1, 'America/New_York', f(1969, 12, 31, 18, 59, 59, 3)],
    [0, 'Asia/Kolkata', f(1970, 1, 1, 5, 30, 0, 4)],
    [Date.UTC(2024, 10, 5, 8, 0, 0, 999), 'Asia/Tokyo', f(2024, 11, 5, 17, 0, 0, 2)],
    [SH1900, 'Asia/Shanghai', f(1900, 1, 1, 8, 5, 43, 1)],
    [dateMs(0, 1, 1), 'UTC', f(0, 1, 1, 0, 0, 0, 6)],
    [dateMs(-1, 12, 31, 23, 59, 59, 500), 'UTC', f(-1, 12, 31, 23, 59, 59, 5)],
    [dateMs(10000, 1, 1), 'Europe/London', f(10000, 1, 1, 0, 0, 0, 6)],
    [JUL, 'Etc/UTC', f(2024, 7, 15, 12, 0, 0, 1)],
    [JUL, 'Asia/Calcutta', f(2024, 7, 15, 17, 30, 0, 1)],
  ]) assert.deepEqual(wallTime(ms, zone), want, `${iso(ms)} ${zone}`);
});

test('offsetSeconds from the database, with links, seconds offsets and far instants', () => {
  for (const [ms, zone, want] of [
    [JAN, 'Asia/Kolkata', 19800],
    [JAN, 'America/New_York', -18000],
    [JUL, 'America/New_York', -14400],
    [JUL, 'UTC', 0],
    [JUL, 'Etc/GMT+5', -18000], // the database's sign is inverted in these names
    [JUL, 'Etc/GMT-14', 50400],
    [SH1900, 'Asia/Shanghai', 29143],
    [Date.UTC(1950, 0, 1), 'Asia/Shanghai', 28800],
    [JUL, 'Australia/Sydney', 36000],
    [JAN, 'Australia/Sydney', 39600],
    [JAN, 'Australia/Lord_Howe', 39600],
    [JUL, 'Australia/Lord_Howe', 37800],
    [JAN, 'Asia/Kathmandu', 20700],
    [Date.UTC(2023, 6, 1), 'America/Mexico_City', -21600], // no daylight saving since 2022
    [Date.UTC(2023, 6, 1), 'America/Ciudad_Juarez', -21600],
    [Date.UTC(2023, 6, 1), 'Africa/Cairo', 10800],
    [Date.UTC(2024, 6, 1), 'Asia/Almaty', 18000], // moved to +05 in March 2024
    [Date.UTC(2090, 6, 1), 'Europe/Paris', 7200], // past the listed transitions: the footer rule
    [Date.UTC(2090, 0, 1), 'Europe/Paris', 3600],
    [Date.UTC(2300, 6, 1), 'America/Sao_Paulo', -10800],
    [dateMs(275760, 1, 15), 'America/New_York', -18000],
    [-8.64e15, 'America/New_York', -17762], // local mean time
    [JUL, 'Mars/Base', 0], // not a zone: read as UTC rather than throwing
  ]) assert.equal(offsetSeconds(ms, zone), want, `${iso(ms)} ${zone}`);
});

test('wallToEpochMs: normal, gap and overlap', () => {
  const w = (year, month, day, hour, minute = 0, second = 0, ms) => ({ year, month, day, hour, minute, second, ms });
  for (const [f, zone, want, mark] of [
    [w(2024, 3, 10, 2, 30), 'America/New_York', '2024-03-10T07:30:00.000Z', 'gap'],
    [w(2024, 11, 3, 1, 30), 'America/New_York', '2024-11-03T05:30:00.000Z', 'overlap'],
    [w(2024, 7, 1, 12), 'America/New_York', '2024-07-01T16:00:00.000Z', null],
    [w(2024, 3, 10, 1, 59, 59, 999), 'America/New_York', '2024-03-10T06:59:59.999Z', null],
    [w(2024, 3, 10, 3, 0), 'America/New_York', '2024-03-10T07:00:00.000Z', null],
    [w(2024, 11, 3, 2, 0), 'America/New_York', '2024-11-03T07:00:00.000Z', null],
    [w(2024, 10, 6, 2, 15), 'Australia/Sydney', '2024-10-05T16:15:00.000Z', 'gap'],
    [w(2024, 4, 7, 2, 15), 'Australia/Sydney', '2024-04-06T15:15:00.000Z', 'overlap'],
    [w(2024, 4, 7, 1, 45), 'Australia/Lord_Howe', '2024-04-06T14:45:00.000Z', 'overlap'], // half-hour change
    [w(2024, 11, 5, 8, 0, 0, 123), 'UTC', '2024-11-05T08:00:00.123Z', null],
    [w(1900, 1, 1, 8, 5, 43), 'Asia/Shanghai', '1900-01-01T00:00:00.000Z', null],
  ]) {
    const r = wallToEpochMs(f, zone);
    assert.deepEqual([iso(r.ms), r.mark], [want, mark], `${JSON.stringify(f)} ${zone}`);
  }
});

test('canonicalZone: UTC names, any case, links to the listed identifier', () => {
  for (const [input, want] of [
    [' zulu ', 'UTC'], ['asia/tokyo', 'Asia/Tokyo'], ['Etc/GMT', 'UTC'], ['utc', 'UTC'], ['Z', 'UTC'],
    ['Etc/Universal', 'UTC'], ['Greenwich', 'UTC'], ['GMT0', 'UTC'], ['Etc/GMT-0', 'UTC'], ['UCT', 'UTC'],
    ['Asia/Calcutta', 'Asia/Kolkata'], ['Europe/Kiev', 'Europe/Kyiv'], ['US/Eastern', 'America/New_York'],
    ['EST5EDT', 'America/New_York'], ['CET', 'Europe/Brussels'], ['America/Buenos_Aires', 'America/Argentina/Buenos_Aires'],
    ['Europe/Bratislava', 'Europe/Bratislava'], ['ETC/GMT+5', 'Etc/GMT+5'],
    ['Mars/Base', null], ['', null], ['   ', null], [5, null], [null, null], [undefined, null], [{}, null],
    ['Asia/Tokyo/', null], ['Factory', null],
    ['\u212Aolkata', null], // a Kelvin sign is not an ASCII "k"
  ]) assert.equal(canonicalZone(input), want, String(input));
});

test('isUtc is true for exactly UTC and Etc/UTC', () => {
  for (const [zone, want] of [['UTC', true], ['Etc/UTC', true], ['utc', false], ['Etc/GMT', false], ['GMT', false]]) {
    assert.equal(isUtc(zone), want, zone);
  }
});

test('allZones lists canonical names only, UTC first, then in code-unit order', () => {
  const zones = allZones();
  assert.equal(zones[0], 'UTC');
  assert.ok(zones.length > 400, `${zones.length} zones`);
  const rest = zones.slice(1);
  assert.deepEqual(rest, [...rest].sort((a, b) => (a < b ? -1 : 1)));
  assert.equal(new Set(zones).size, zones.length);
  for (const z of zones) assert.equal(canonicalZone(z), z, `${z} is its own canonical name`);
  for (const z of ['Etc/GMT-14', 'Etc/GMT+12', 'Asia/Kolkata', 'Europe/Kyiv', 'America/Ciudad_Juarez']) {
    assert.ok(zones.includes(z), z);
  }
  for (const z of ['Etc/UTC', 'Etc/GMT', 'Asia/Calcutta', 'EST5EDT', 'EST', 'Factory', 'US/Pacific']) {
    assert.ok(!zones.includes(z), z);
  }
});

test('localZone follows the platform zone, resolving old names and falling back to UTC', () => {
  assert.equal(localZone(), 'America/New_York');
  const url = new URL('../../src/engine/zones.js', import.meta.url).href;
  for (const [tz, want] of [['Asia/Calcutta', 'Asia/Kolkata'], ['Etc/UTC', 'UTC'], ['Mars/Base', 'UTC']]) {
    const r = spawnSync(process.execPath, ['--input-type=module', '-e',
      `import { localZone } from ${JSON.stringify(url)}; process.stdout.write(localZone());`],
    { env: { ...process.env, TZ: tz }, encoding: 'utf8', cwd: fileURLToPath(new URL('.', import.meta.url)) });
    assert.equal(r.stdout, want, `TZ=${tz} ${r.stderr}`);
  }
});

test('localZone takes the system zone the native side hands the page, when the zone data knows it', () => {
  // TZ is America/New_York here: the platform's guess, used when the system zone is missing or unknown.
  try {
    for (const [systemZone, want] of [
      ['America/Ciudad_Juarez', 'America/Ciudad_Juarez'], ['asia/calcutta', 'Asia/Kolkata'], ['Etc/UTC', 'UTC'],
      ['Mars/Base', 'America/New_York'], [null, 'America/New_York'], [42, 'America/New_York'],
    ]) {
      globalThis.__ORLIMO__ = { systemZone };
      assert.equal(localZone(), want, String(systemZone));
    }
  } finally {
    delete globalThis.__ORLIMO__;
  }
});

test('zoneAbbr: CLDR English short names by season, null where there is none', () => {
  for (const [ms, zone, want] of [
    [JAN, 'America/New_York', 'EST'], [JUL, 'America/New_York', 'EDT'],
    [JAN, 'Europe/London', 'GMT'], [JUL, 'Europe/London', null],
    [JAN, 'Asia/Tokyo', null], [JAN, 'UTC', 'UTC'], [JAN, 'Etc/GMT', 'UTC'],
    [JAN, 'America/Los_Angeles', 'PST'], [JUL, 'America/Anchorage', 'AKDT'], [JUL, 'Pacific/Honolulu', 'HST'],
    [JAN, 'America/Halifax', 'AST'], [JAN, 'US/Central', 'CST'], [JAN, 'Mars/Base', null],
    [Date.UTC(2023, 6, 1), 'America/Mexico_City', 'CST'],
    [JAN, 'Europe/Berlin', null], [JAN, 'Europe/Lisbon', null], [JAN, 'Africa/Abidjan', 'GMT'],
    [JUL, 'Atlantic/Bermuda', 'ADT'], [JAN, 'Etc/GMT-3', null], [JAN, 'Australia/Sydney', null],
  ]) assert.equal(zoneAbbr(ms, zone), want, `${iso(ms)} ${zone}`);
});

// zoneAbbr asks ICU only in the regions where CLDR has English short names, or at offset zero ("GMT"):
// ICU itself must agree that no other zone has one.
test('zoneAbbr: no zone outside the Americas, Bermuda and Hawaii has an English short name off UTC', () => {
  const named = /^(?:America|Atlantic)\/|^Pacific\/Honolulu$/;
  for (const zone of allZones()) {
    if (named.test(zone) || zone === 'UTC') continue;
    let fmt;
    try {
      fmt = new Intl.DateTimeFormat('en-US', { timeZone: zone, timeZoneName: 'short' });
    } catch {
      continue; // a zone this ICU does not know has no name from it either
    }
    for (const ms of [JAN, JUL, Date.UTC(1995, 0, 15), Date.UTC(1995, 6, 15)]) {
      const name = fmt.formatToParts(ms).find((p) => p.type === 'timeZoneName').value;
      if (/^[A-Z]{2,5}$/.test(name)) assert.equal(offsetSeconds(ms, zone), 0, `${iso(ms)} ${zone} is ${name}`);
    }
  }
});

// The names are asked of Intl when the zone data is built, once per period of a zone's offset: at any
// other instant they must still be what Intl says, wherever Intl's offset agrees with the database.
test('zoneAbbr: what this Intl says, for every zone across its history', () => {
  const instants = [];
  for (let y = 1940; y <= 2045; y += 3) instants.push(Date.UTC(y, 0, 15, 12), Date.UTC(y, 6, 15, 12));
  for (let m = 0; m < 12; m++) instants.push(Date.UTC(2026, m, 3));
  for (const zone of allZones()) {
    let fmt;
    try {
      fmt = new Intl.DateTimeFormat('en-US', {
        timeZone: zone, timeZoneName: 'short', hourCycle: 'h23',
        year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric', second: 'numeric',
      });
    } catch {
      continue;
    }
    for (const ms of instants) {
      const p = Object.fromEntries(fmt.formatToParts(ms).map(({ type, value }) => [type, value]));
      const wall = Date.UTC(Number(p.year), Number(p.month) - 1, Number(p.day), Number(p.hour), Number(p.minute), Number(p.second));
      const agrees = /^[A-Z]{2,5}$/.test(p.timeZoneName) && (wall - ms) / 1000 === offsetSeconds(ms, zone);
      assert.equal(zoneAbbr(ms, zone), agrees ? p.timeZoneName : zone === 'UTC' ? 'UTC' : null, `${iso(ms)} ${zone}`);
    }
  }
});

test('formatOffset, gmtLabel and cityName', () => {
  for (const [sec, opts, want] of [
    [19800, undefined, '+05:30'], [-18000, undefined, '-05:00'], [0, undefined, '+00:00'],
    [29143, undefined, '+08:05:43'], [19800, { colon: false }, '+0530'], [29143, { colon: false }, '+080543'],
    [0, { z: true }, 'Z'], [3600, { z: true }, '+01:00'], [-19800, { colon: false }, '-0530'],
    [-37800, {}, '-10:30'], [50400, {}, '+14:00'],
  ]) assert.equal(formatOffset(sec, opts), want, `${sec} ${JSON.stringify(opts)}`);
  for (const [sec, want] of [
    [0, 'UTC'], [28800, 'UTC+8'], [19800, 'UTC+5:30'], [-16200, 'UTC\u22124:30'], [29143, 'UTC+8:05'],
    [-36000, 'UTC\u221210'], [45900, 'UTC+12:45'],
  ]) assert.equal(gmtLabel(sec), want, String(sec));
  for (const [zone, want] of [
    ['UTC', 'UTC'], ['Etc/UTC', 'UTC'], ['America/Argentina/Buenos_Aires', 'Buenos Aires'],
    ['Etc/GMT+5', 'GMT+5'], ['Asia/Tokyo', 'Tokyo'], ['America/Port-au-Prince', 'Port-au-Prince'],
  ]) assert.equal(cityName(zone), want, zone);
});

test('queryOffset reads offsets typed into a search', () => {
  for (const [q, want] of [
    ['utc+8', 28800], ['+08:00', 28800], ['gmt-3', -10800], ['\u22124:30', -16200], ['+530', 19800],
    ['+0530', 19800], ['+5:30', 19800], ['-0', 0], ['utc', 0], ['gmt', 0],
    ['8', null], ['utc8', null], ['+123', 4980], ['+12345', null], ['x5', null], ['', null], ['utc+', null],
  ]) assert.equal(queryOffset(q), want, q);
});

test('searchZones: the empty query gives the popular zones in order', () => {
  assert.deepEqual(searchZones('', JAN), POPULAR);
  assert.deepEqual(searchZones('   ', JAN), POPULAR);
});

test('searchZones ranks city, alias, short name, identifier and offset matches', () => {
  const collate = (a, b) => a.localeCompare(b);
  assert.equal(searchZones('tokyo', JAN)[0], 'Asia/Tokyo');
  assert.equal(searchZones('  Tokyo ', JAN)[0], 'Asia/Tokyo');
  assert.deepEqual(searchZones('china', JAN), ['Asia/Shanghai']);
  assert.deepEqual(searchZones('北京', JAN), ['Asia/Shanghai']);
  assert.equal(searchZones('zulu', JAN)[0], 'UTC');
  // The popular Los Angeles (70 + 5) above the other zones on PST (70), which follow in collation order.
  const pst = searchZones('pst', JAN);
  assert.equal(pst[0], 'America/Los_Angeles');
  assert.ok(pst.length >= 3 && pst.includes('America/Vancouver') && pst.includes('America/Tijuana'), pst.join());
  assert.deepEqual(pst.slice(1), [...pst.slice(1)].sort(collate));
  assert.deepEqual(searchZones('pdt', JUL).slice(0, 1), ['America/Los_Angeles']);
  assert.ok(!searchZones('pdt', JAN).includes('America/Los_Angeles'));

  const at8 = allZones().filter((z) => offsetSeconds(JAN, z) === 28800);
  const others = at8.filter((z) => z !== 'Asia/Shanghai' && z !== 'Asia/Singapore').sort(collate);
  assert.deepEqual(searchZones('utc+8', JAN), ['Asia/Shanghai', 'Asia/Singapore', ...others]);
  assert.deepEqual(searchZones('UTC +08:00', JAN), ['Asia/Shanghai', 'Asia/Singapore', ...others]);
  assert.deepEqual(searchZones('+8', JAN), ['Etc/GMT+8', 'Asia/Shanghai', 'Asia/Singapore', ...others]);
  assert.deepEqual(searchZones('x5', JAN), []);
  assert.deepEqual(searchZones('no such place', JAN), []);

  const america = searchZones('america', JAN);
  assert.equal(america.length, 60);
  assert.deepEqual(america.slice(0, 3), ['America/Chicago', 'America/Los_Angeles', 'America/New_York']);
  assert.deepEqual(america.slice(3), allZones().filter((z) => z.startsWith('America/') && !america.slice(0, 3).includes(z)).sort(collate).slice(0, 57));
  assert.equal(searchZones('america', JAN, 5).length, 5);
});

test('searchZones breaks ties in collation order, not code-unit order', () => {
  // Cities beginning with "port" all score 80: punctuation sorts before letters and digits.
  assert.deepEqual(searchZones('port', JAN).slice(0, 5), [
    'Africa/Porto-Novo', 'America/Port_of_Spain', 'America/Port-au-Prince', 'America/Porto_Velho', 'Pacific/Port_Moresby',
  ]);
});

test('the TZ rule of a TZif footer', () => {
  const at = (y, mo, d, h, mi = 0) => Date.UTC(y, mo - 1, d, h, mi) / 1000;
  for (const [rule, t, want] of [
    ['EST5EDT,M3.2.0,M11.1.0', at(2030, 3, 10, 6, 59), -18000],
    ['EST5EDT,M3.2.0,M11.1.0', at(2030, 3, 10, 7), -14400],
    ['EST5EDT,M3.2.0,M11.1.0', at(2030, 11, 3, 5, 59), -14400],
    ['EST5EDT,M3.2.0,M11.1.0', at(2030, 11, 3, 6), -18000],
    ['AEST-10AEDT,M10.1.0,M4.1.0/3', at(2030, 1, 1, 0), 39600], // southern: daylight time spans the new year
    ['AEST-10AEDT,M10.1.0,M4.1.0/3', at(2030, 6, 1, 0), 36000],
    ['IST-1GMT0,M10.5.0,M3.5.0/1', at(2030, 1, 15, 12), 0], // Dublin: winter is the "daylight" part
    ['IST-1GMT0,M10.5.0,M3.5.0/1', at(2030, 7, 15, 12), 3600],
    ['IST-2IDT,M3.4.4/26,M10.5.0', at(2030, 3, 29, 0), 10800], // a change time past midnight
    ['<-03>3<-02>,M3.5.0/-2,M10.5.0/-1', at(2030, 5, 1, 0), -7200], // negative change times
    ['EST5EDT4,0/0,J365/25', at(2030, 1, 1, 1), -14400], // daylight time all year
    ['EST5EDT4,0/0,J365/25', at(2030, 12, 31, 23), -14400],
    ['XXX3YYY,J60/0,J300', at(2032, 3, 1, 3), -7200], // J counts no Feb 29: day 60 is Mar 1 even in leap years
    ['XXX3YYY,59/0,300', at(2032, 2, 29, 3), -7200], // zero-based days count Feb 29
    ['XXX3YYY,59/0,300', at(2032, 2, 29, 2), -10800],
    ['<+0545>-5:45', at(2030, 1, 1, 0), 20700],
    ['GMT0', at(2030, 1, 1, 0), 0],
  ]) assert.equal(ruleOffset(parseRule(rule), t), want, `${rule} at ${iso(t * 1000)}`);
  for (const bad of ['', 'E', '5', 'EST', 'EST5EDT,M3.2.0', 'EST5EDT,M3.2.0,M11.1.0,', 42]) {
    assert.equal(parseRule(bad), null, String(bad));
  }
  assert.equal(WEEKDAY.Sat, 6);
});
