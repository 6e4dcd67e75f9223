// What real text holds: zones written next to a found time, offsets that cannot be, and the log, mail,
// language and locale formats people select. Positives name the public reference they come from;
// the negatives beside them are texts that are no time and must never pop up unasked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parse, parseWhole, parseZoneTail, isConfident } from '../../src/engine/parse.js';

const NOW = Date.UTC(2023, 5, 15, 12); // 2023-06-15T12:00:00Z
const BASE = { zone: 'UTC', now: NOW };
const iso = (ns) => new Date(Number(ns / 1000000n)).toISOString();

function check(text, options, want) {
  const r = parse(text, { ...BASE, ...options });
  const where = JSON.stringify(text);
  assert.ok(r, `${where}: no reading`);
  const c = r.candidates[r.primary];
  assert.equal(iso(c.ns), want.iso, where);
  if (want.label !== undefined) assert.equal(c.label, want.label, where);
  if (want.zone !== undefined) assert.deepEqual(c.zone, want.zone, where);
  if (want.notes !== undefined) assert.deepEqual(c.notes, want.notes, where);
  assert.equal(r.found, want.found, where);
  assert.equal(c.confident, want.confident ?? true, where);
}

const fixed = (offsetSec, label) => ({ kind: 'fixed', offsetSec, label });
const SHANGHAI = { kind: 'iana', id: 'Asia/Shanghai' };
const TOKYO = { zone: 'Asia/Tokyo' };

// [public reference, text, what it reads as, options]
const POSITIVES = [
  ['git-log(1), default date format', 'Thu Jun 1 09:15:00 2023 +0200',
    { iso: '2023-06-01T07:15:00.000Z', label: 'Git date', zone: fixed(7200, '+0200') }],
  ['date(1) +"%a %b %e %T %Y %Z"', 'Thu Jun 1 09:15:00 2023 CEST',
    { iso: '2023-06-01T07:15:00.000Z', label: 'Unix date', zone: fixed(7200, 'CEST') }],
  ['java.util.Date#toString, zone without a short name', 'Thu Jun 01 09:15:00 GMT+02:00 2023',
    { iso: '2023-06-01T07:15:00.000Z', label: 'Java Date' }],
  ['JScript Date#toString (Internet Explorer)', 'Thu Jun 1 09:15:00 UTC+0200 2023',
    { iso: '2023-06-01T07:15:00.000Z', label: 'JavaScript Date' }],
  ['date(1) +"%B %-d %T %Y %Z"', 'June 1 09:15:00 2023 PDT', { iso: '2023-06-01T16:15:00.000Z', label: 'Unix date' }],
  ['RFC 5322 §3.3, comments between tokens', 'Thu, (day) 1 Jun (month) 2023 09:15:00 +0200',
    { iso: '2023-06-01T07:15:00.000Z', label: 'RFC 2822' }],
  ['RFC 5322 Appendix A.6.3', 'Fri, 21 Nov 1997 09(comment):   55  :  06 -0600',
    { iso: '1997-11-21T15:55:06.000Z', label: 'RFC 2822', zone: fixed(-21600, '-0600') }],
  ['Apache HTTP Server log files, Common Log Format',
    '127.0.0.1 - frank [10/Oct/2000:13:55:36 -0700] "GET /apache_pb.gif HTTP/1.0" 200 2326',
    { iso: '2000-10-10T20:55:36.000Z', label: 'Common Log Format', found: '10/Oct/2000:13:55:36 -0700', confident: false }],
  ['HAProxy configuration manual, HTTP log format (accept_date)', '10.0.1.2:33317 [06/Feb/2009:12:14:14.655] http-in',
    { iso: '2009-02-06T12:14:14.655Z', label: 'Common Log Format', found: '06/Feb/2009:12:14:14.655' }],
  ['RFC 3164 §5.4, first example', "<34>Oct 11 22:14:15 mymachine su: 'su root' failed for lonvick on /dev/pts/8",
    { iso: '2022-10-11T22:14:15.000Z', label: 'Syslog', found: 'Oct 11 22:14:15',
      notes: ['No year in the text \u2014 assumed 2022'] }],
  ['BSD syslog, a December line read on New Year', 'Dec 31 23:59:59 web1 CRON[42]: (root) CMD (run-parts)',
    { iso: '2023-12-31T23:59:59.000Z', label: 'Syslog', found: 'Dec 31 23:59:59' }, { now: Date.UTC(2024, 0, 1, 0, 30) }],
  ['dmesg(1) -T', '[Thu Jun  1 09:15:00 2023] usb 1-1: new high-speed USB device number 2',
    { iso: '2023-06-01T09:15:00.000Z', label: 'Unix date', found: 'Thu Jun 1 09:15:00 2023' }],
  ['nginx error_log', '2023/06/01 09:15:00 [error] 1234#0: *1 open() "/srv/x" failed',
    { iso: '2023-06-01T09:15:00.000Z', label: 'YYYY/MM/DD', found: '2023/06/01 09:15:00' }],
  ['glog and klog line header', 'I0601 09:15:00.123456   42 main.go:17] Starting server',
    { iso: '2023-06-01T09:15:00.123Z', label: 'glog', found: '0601 09:15:00.123456' }],
  ['Android logcat -v threadtime', '06-01 09:15:00.123  1234  1234 I ActivityManager: Start proc',
    { iso: '2023-06-01T09:15:00.123Z', label: 'Android logcat', found: '06-01 09:15:00.123' }],
  ['Redis log, 3.0 and later', '12:M 01 Jun 2023 09:15:00.123 * Ready to accept connections',
    { iso: '2023-06-01T09:15:00.123Z', label: 'Redis log', found: '01 Jun 2023 09:15:00.123' }],
  ['Redis log, before 3.0', '[1234] 01 Jun 09:15:00.123 * Server started',
    { iso: '2023-06-01T09:15:00.123Z', label: 'Redis log', found: '01 Jun 09:15:00.123' }],
  ['git-log(1) medium, Date: line', 'Date:   Thu Jun 1 09:15:00 2023 +0200', { iso: '2023-06-01T07:15:00.000Z', label: 'Git date' }],
  ['git-log(1) fuller, AuthorDate: line', 'AuthorDate: Thu Jun 1 09:15:00 2023 +0200',
    { iso: '2023-06-01T07:15:00.000Z', label: 'Git date' }],
  ['git-log(1) medium, author and date lines', 'Author: A U Thor <author@example.com>\nDate:   Thu Jun 1 09:15:00 2023 +0200',
    { iso: '2023-06-01T07:15:00.000Z', found: 'Thu Jun 1 09:15:00 2023 +0200' }],
  ['Twitter API v1.1 created_at inside a JSON object', '{"id": 1, "created_at": "Thu Jun 01 09:15:00 +0000 2023", "lang": "en"}',
    { iso: '2023-06-01T09:15:00.000Z', label: 'Unix date', found: 'Thu Jun 01 09:15:00 +0000 2023' }],
  ['JSON (ECMA-404) value holding an ISO 8601 date', '{"name": "v2", "released": "2023-06-01", "stable": true}',
    { iso: '2023-06-01T00:00:00.000Z', label: 'ISO 8601 date', found: '2023-06-01' }],
  ['ECMA-402 ja-JP, long date, hour12', '2023年6月1日 午前9:15', { iso: '2023-06-01T00:15:00.000Z', label: 'Japanese date' }, TOKYO],
  ['ECMA-402 ja-JP, dateStyle and timeStyle full', '2023年6月1日木曜日 9時15分00秒 日本標準時',
    { iso: '2023-06-01T00:15:00.000Z', label: 'Japanese date', zone: fixed(32400, 'JST') }],
  ['ECMA-402 ja-JP, weekday short, timeZoneName shortOffset', '2023年6月1日(木) 9:15 GMT+9',
    { iso: '2023-06-01T00:15:00.000Z', label: 'Japanese date' }],
  ['ECMA-402 ja-JP, medium, hour12 (hours 0 to 11)', '2023/06/01 午後0:15:00', { iso: '2023-06-01T12:15:00.000Z', label: 'Japanese date' }],
  ['ECMA-402 ko-KR, older CLDR', '2023. 6. 1. 오전 9:15:00', { iso: '2023-06-01T00:15:00.000Z', label: 'Korean date' },
    { zone: 'Asia/Seoul' }],
  ['ECMA-402 ko-KR, medium, CLDR 42 and later', '2023. 6. 1. PM 12:15:00', { iso: '2023-06-01T12:15:00.000Z', label: 'Korean date' }],
  ['ECMA-402 ko-KR, dateStyle full, timeStyle long', '2023년 6월 1일 목요일 AM 9시 15분 0초 GMT+9',
    { iso: '2023-06-01T00:15:00.000Z', label: 'Korean date' }],
  ['ECMA-402 zh-CN-u-nu-hanidec, dateStyle long', '二〇二三年六月一日', { iso: '2023-06-01T00:00:00.000Z', label: 'Chinese date' }],
  ['Chinese numerals with a time of day', '二〇二三年十二月三十一日 下午十一点五十九分',
    { iso: '2023-12-31T23:59:00.000Z', label: 'Chinese date' }],
  ['Chinese notices, 北京时间 in full-width brackets', '2023年6月1日 09:15（北京时间）',
    { iso: '2023-06-01T01:15:00.000Z', label: 'Chinese date', zone: SHANGHAI }],
  ['Chinese notices, 北京时间 in front', '北京时间2023年6月1日 09:15', { iso: '2023-06-01T01:15:00.000Z', zone: SHANGHAI }],
  ['ECMA-402 zh-CN, dateStyle and timeStyle full', '2023年6月1日星期四 中国标准时间 08:15:00',
    { iso: '2023-06-01T00:15:00.000Z', zone: SHANGHAI }],
  ['ECMA-402 zh-CN, dateStyle and timeStyle long', '2023年6月1日 GMT+8 08:15:00',
    { iso: '2023-06-01T00:15:00.000Z', label: 'Chinese date', zone: fixed(28800, 'GMT+8') }],
  ['ECMA-402 zh-TW, dateStyle full, timeStyle long', '2023年6月1日 星期四 上午8:15:00 [GMT+8]',
    { iso: '2023-06-01T00:15:00.000Z', label: 'Chinese date' }],
  ['RFC 9562 Appendix A.5, UUIDv6', '1EC9414C-232A-6B00-B3C8-9F6BDECED846',
    { iso: '2022-02-22T19:22:22.000Z', label: 'UUID v6' }],
  ['PostgreSQL log_line_prefix %m', '2023-06-01 09:15:00.123 CEST [1234] LOG:  database system is ready',
    { iso: '2023-06-01T07:15:00.123Z', found: '2023-06-01 09:15:00.123 CEST', zone: fixed(7200, 'CEST') }],
  ['journalctl -o short-full', 'Wed 2023-06-07 10:00:00 EDT web1 systemd[1]: Started',
    { iso: '2023-06-07T14:00:00.000Z', found: '2023-06-07 10:00:00 EDT' }],
  ['PostgreSQL timestamptz, one-digit hour', '2023-06-01 09:15:00 -4', { iso: '2023-06-01T13:15:00.000Z', zone: fixed(-14400, '-4') }],
  ['tz database name after a time', 'job ran 2023-06-01 09:15:00 Europe/Paris ok',
    { iso: '2023-06-01T07:15:00.000Z', found: '2023-06-01 09:15:00 Europe/Paris', zone: { kind: 'iana', id: 'Europe/Paris' } }],
  ['12-hour clock after an ISO date', 'meeting 2023-06-01 09:15 PM EST room 4',
    { iso: '2023-06-02T02:15:00.000Z', found: '2023-06-01 09:15 PM EST' }],
];

// [kind, text]: none may become a confident reading.
const NEGATIVES = [
  ['offset beyond ±18:00', '05/Nov/2024:08:00:00 +6000'],
  ['offset beyond ±18:00 after a found time', 'at 2024-11-05T08:00:00+19:00 ok'],
  ['offset minutes above 59', 'at 2024-11-05T08:00:00+05:75 ok'],
  ['UTC with an impossible offset', 'ran 2024-11-05 08:00 UTC+25 ok'],
  ['abbreviation the engine cannot resolve', '2023-06-01 09:15:00 BRT app started'],
  ['zone name the database does not hold', 'at 2023-06-01 09:15:00 Europe/Pariss x'],
  ['one-digit offset glued to the time', 'at 2023-06-01 09:15:00-4 x'],
  ['one-digit "offset" glued to a date', '2024-11-05-1'],
  ['version number', '1.2.3'],
  ['version number', 'v2.10.4'],
  ['kernel release', 'Linux 5.15.0-76-generic'],
  ['IPv4 address', '192.168.1.10'],
  ['address and port', '127.0.0.1:8080'],
  ['IPv6 loopback and port', '[::1]:5432'],
  ['duration', 'took 1730 ms'],
  ['ISO 8601 duration', 'PT1H30M'],
  ['elapsed time', 'elapsed 00:15:00.123'],
  ['size', '1.5 GB'],
  ['size', '4096 bytes'],
  ['phone number', '+1 555 123 4567'],
  ['phone number', '(555) 123-4567'],
  ['phone number, ten digits', '0612345678'],
  ['git commit hash', '9fceb02d0ae598e95dc970b74767f19372d61af8'],
  ['MD5 hash', 'd41d8cd98f00b204e9800998ecf8427e'],
  ['UUID version 4', '550e8400-e29b-41d4-a716-446655440000'],
  ['UUID version 6 at the Gregorian epoch', '00000000-0000-6000-8000-000000000000'],
  ['file, line and column', 'main.go:17:5'],
  ['file, line and column', 'src/app.js:120:15'],
  ['month word', 'may'],
  ['month word', 'march'],
  ['weekday word', 'sat'],
  ['weekday word', 'sun'],
  ['prose with month and weekday words', 'I may be late on Sun'],
  ['month and year', 'may 2024'],
  ['glog-like word', 'see I0601 for details'],
  ['month-day pair in prose', 'room 06-01 at 09:15'],
  ['Redis prefix without a time', '12:M 01 Jun'],
  ['JSON with month and weekday words', '{"name": "March", "day": "Sun"}'],
  ['Chinese month and day without a year', '六月一日'],
  ['Chinese "ten years"', '十年'],
  ['Japanese time without a date', '午前9時15分'],
  ['Korean month and day without a year', '6. 1. 오전 9:15'],
];

test('formats people select read as their references say, and texts that are no time never pop up', () => {
  for (const [ref, text, want, options] of POSITIVES) {
    try {
      check(text, options, want);
    } catch (e) {
      e.message = `${ref}: ${e.message}`;
      throw e;
    }
  }
  for (const [kind, text] of NEGATIVES) assert.equal(isConfident(parse(text, BASE)), false, `${kind}: ${text}`);
});

test('a zone written after a found date-time is read, or leaves the reading unsure', () => {
  // Before, the search took only Z, ±hh(:mm), UTC or GMT after a time and read the rest in the
  // source zone, confidently, and hours off.
  const ROWS = [
    // [text, instant, zone, confident]
    ['2023-06-01 09:15:00 CEST app started', '2023-06-01T07:15:00.000Z', fixed(7200, 'CEST'), true],
    ['at 2023-06-01 09:15:00 UTC+8 done', '2023-06-01T01:15:00.000Z', fixed(28800, 'UTC+8'), true],
    ['at 2023-06-01 09:15:00 -4:00 done', '2023-06-01T13:15:00.000Z', fixed(-14400, '-4:00'), true],
    ['at 2023-06-01 09:15:00 EST (Eastern Standard Time) x', '2023-06-01T14:15:00.000Z', fixed(-18000, 'EST'), true],
    // A word that reads as an abbreviation only in capitals stays prose: German "ist", Latin "ut".
    ['Termin 2023-06-01 09:15 ist bestätigt', '2023-06-01T09:15:00.000Z', { kind: 'assumed', id: 'UTC' }, true],
    ['at 2023-06-01 09:15 ut supra', '2023-06-01T09:15:00.000Z', { kind: 'assumed', id: 'UTC' }, true],
    // What stops the reader decides: a log level or a pid is no zone; an unknown zone is.
    ['2023-06-01 09:15:00 [error] x', '2023-06-01T09:15:00.000Z', { kind: 'assumed', id: 'UTC' }, true],
    ['at 2023-06-01 09:15:00 (Central Africa Time) x', '2023-06-01T09:15:00.000Z', { kind: 'assumed', id: 'UTC' }, false],
    ['at 2023-06-01 09:15:00 [Mars/Base] x', '2023-06-01T09:15:00.000Z', { kind: 'assumed', id: 'UTC' }, false],
    ['at 2023-06-01 09:15:00 +123 items', '2023-06-01T09:15:00.000Z', { kind: 'assumed', id: 'UTC' }, false],
  ];
  for (const [text, want, zone, confident] of ROWS) {
    const r = parse(text, BASE);
    const c = r.candidates[r.primary];
    assert.deepEqual([iso(c.ns), c.zone, c.confident], [want, zone, confident], text);
  }
  // A parenthesis that is no zone name stays out of what was found.
  assert.equal(parse('at 2023-06-01 09:15:00 CEST (pid 42)', BASE).found, '2023-06-01 09:15:00 CEST');
});

test('offsets are bounded at ±18:00 with minutes and seconds below 60', () => {
  // Before, "+6000" read as +60:00 and "+05:75" as +06:15.
  const ok = [['+18:00', 64800], ['-1800', -64800], ['UTC-18', -64800], ['+14:00', 50400], ['+05:30:59', 19859]];
  for (const [raw, sec] of ok) assert.equal(parseZoneTail(raw, BASE).offsetSec, sec, raw);
  for (const raw of ['+18:01', '-1801', '+6000', 'UTC+19', 'GMT-25', '+05:60', '+0575', '+05:30:60']) {
    assert.equal(parseZoneTail(raw, BASE), null, raw);
  }
  assert.equal(parseWhole('05/Nov/2024:08:00:00 +6000', BASE), null);
});

test('a one-digit offset hour reads where white space sets it apart', () => {
  // Before, every one-digit hour without UTC or GMT in front made the tail unreadable.
  const ROWS = [[' -4', -14400], [' +5:30', 19800], [' -9:30', -34200], ['UTC+8', 28800], ['GMT-3', -10800]];
  for (const [raw, sec] of ROWS) assert.equal(parseZoneTail(raw, BASE).offsetSec, sec, raw);
  for (const raw of [' +5:3', ' -4:', ' +530', ' -4x']) assert.equal(parseZoneTail(raw, BASE), null, raw);
  // Glued to a date the digit is part of a name or a number, not an offset.
  assert.equal(parseWhole('2024-11-05-1', BASE), null);
  assert.equal(parse('2024-11-05 08:00 +5', BASE).candidates[0].zone.offsetSec, 18000);
});

test('log stamps without a year take it from now, and a stamp inside a longer one counts once', () => {
  // glog in the first days of January: a line from 31 December is last year's.
  const jan = { now: Date.UTC(2024, 0, 1, 6) };
  check('E1231 23:59:58.000001 7 s.go:9] down', jan, {
    iso: '2023-12-31T23:59:58.000Z', label: 'glog', found: '1231 23:59:58.000001',
    notes: ['No year in the text \u2014 assumed 2023'],
  });
  check('12-31 23:59:58.000  1  2 W Tag: x', jan, { iso: '2023-12-31T23:59:58.000Z', found: '12-31 23:59:58.000' });
  // The syslog stamp inside the date(1) string is the same timestamp, so `more` does not count it;
  // a second line does count.
  const two = '[Thu Jun  1 09:15:00 2023] a [Thu Jun  1 09:16:00 2023] b';
  const r = parse(two, BASE);
  assert.deepEqual([r.found, r.more], ['Thu Jun 1 09:15:00 2023', 1]);
  // An ISO date-time or an epoch in the line wins over a log stamp, as before.
  assert.equal(parse('Jun  1 09:15:00 host app: at 1730793600', BASE).found, '1730793600');
  // A date that does not exist is no stamp.
  assert.equal(parse('I0230 09:15:00.000001 1 a.go:1] x', BASE), null);
});

test('UUID versions 1, 6 and 7 of the same instant agree', () => {
  // RFC 9562 Appendix A: the three examples are all 2022-02-22 14:22:22 at -05:00.
  for (const text of ['C232AB00-9414-11EC-B3C8-9F6BDECED846', '1EC9414C-232A-6B00-B3C8-9F6BDECED846',
    '017F22E2-79B0-7CC3-98C4-DC0C0C07398F']) {
    assert.equal(iso(parse(text, BASE).candidates[0].ns), '2022-02-22T19:22:22.000Z', text);
  }
});
