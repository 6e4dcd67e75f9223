// Every zone against node's own Intl, whose ICU time-zone data is recent: offsets and wall fields at
// a few hundred instants from 1900 to 2037, and some past 2037 where only the footer rule answers.
//
// Before 1970 the two may differ: Debian builds its database with the "backzone" history, where
// zones like Africa/Bamako or Europe/Amsterdam keep their own pre-1970 offsets, while ICU folds them
// into the zone they link to. Those are listed, not failed. From 1970 on every zone must agree,
// apart from known corrections between the system's and node's database versions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { allZones, offsetSeconds, wallTime, utcMs } from '../../src/engine/zones.js';
import { VERSION } from '../../src/engine/gen/zones-data.js';

const FROM = Date.UTC(1900, 0, 1);
const TO = Date.UTC(2037, 11, 31);
const SINCE = Date.UTC(1970, 0, 1);

// system version → node's version → zone → instants before this one may differ.
const KNOWN = {
  '2025b': { '2025c': { 'America/Tijuana': Date.UTC(1976, 0, 1) } },
};

function instants() {
  let seed = 20241105;
  const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const out = [];
  const n = 300;
  for (let i = 0; i < n; i++) out.push(Math.floor(FROM + ((TO - FROM) * (i + rnd())) / n));
  for (let y = 2038; y <= 2100; y += 3) out.push(Date.UTC(y, 0, 15, 12), Date.UTC(y, 6, 15, 12), Date.UTC(y, 2, 31, 1, 30));
  return out;
}

function intlView(zone) {
  const fmt = new Intl.DateTimeFormat('en-US', {
    timeZone: zone, hourCycle: 'h23', era: 'short', weekday: 'short',
    year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric', second: 'numeric',
  });
  const WD = { Sun: 0, Mon: 1, Tue: 2, Wed: 3, Thu: 4, Fri: 5, Sat: 6 };
  return (ms) => {
    const p = {};
    for (const { type, value } of fmt.formatToParts(ms)) p[type] = value;
    const year = p.era === 'BC' ? 1 - Number(p.year) : Number(p.year);
    const f = {
      year, month: Number(p.month), day: Number(p.day), hour: Number(p.hour) % 24,
      minute: Number(p.minute), second: Number(p.second), weekday: WD[p.weekday],
    };
    const offset = (utcMs(f.year, f.month, f.day, f.hour, f.minute, f.second) - Math.floor(ms / 1000) * 1000) / 1000;
    return { f, offset };
  };
}

test('offsets and wall fields of every zone agree with node\'s Intl', (t) => {
  const known = KNOWN[VERSION]?.[process.versions.tz] ?? {};
  const times = instants();
  const listed = new Map();
  const failures = [];
  let compared = 0;
  for (const zone of allZones()) {
    const intl = intlView(zone);
    for (const ms of times) {
      compared++;
      const want = intl(ms);
      const offset = offsetSeconds(ms, zone);
      if (offset === want.offset && JSON.stringify(wallTime(ms, zone)) === JSON.stringify(want.f)) continue;
      const line = `${new Date(ms).toISOString()} ours ${offset} Intl ${want.offset}`;
      if (ms < SINCE || ms < (known[zone] ?? -Infinity)) {
        if (!listed.has(zone)) listed.set(zone, []);
        listed.get(zone).push(line);
      } else failures.push(`${zone} ${line}`);
    }
  }
  t.diagnostic(`tzdata ${VERSION}, node tz ${process.versions.tz}: ${compared} comparisons`);
  t.diagnostic(`${listed.size} zones differ before 1970 or by a known correction:`);
  for (const [zone, lines] of listed) {
    t.diagnostic(`  ${zone}: ${lines.length} instants, ${lines[0]} … ${lines.at(-1)}`);
  }
  assert.deepEqual(failures, []);
});
