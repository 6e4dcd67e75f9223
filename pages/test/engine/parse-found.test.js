// Timestamps as they sit in real lines, and the rarer whole forms: each positive names the public
// documentation or the tool that prints it; the near-misses beside each family are texts that are no
// time (versions, build numbers, addresses, phone numbers, hashes, sizes, durations, ratios, positions
// in files) and must never pop up unasked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parse, isConfident, extract } from '../../src/engine/parse.js';

const NOW = Date.UTC(2023, 5, 15, 12); // 2023-06-15T12:00:00Z
const BASE = { zone: 'UTC', now: NOW };
const iso = (ns) => new Date(Number(ns / 1000000n)).toISOString();
const fixed = (offsetSec, label) => ({ kind: 'fixed', offsetSec, label });
const ASSUMED = { kind: 'assumed', id: 'UTC' };

function check(source, text, want, options) {
  const where = `${source}: ${JSON.stringify(text)}`;
  const r = parse(text, { ...BASE, ...options });
  assert.ok(r, `${where}: no reading`);
  const c = r.candidates[r.primary];
  assert.equal(iso(c.ns), want.iso, where);
  for (const key of ['label', 'zone']) if (want[key] !== undefined) assert.deepEqual(c[key], want[key], `${where} ${key}`);
  if ('found' in want) assert.equal(r.found, want.found, `${where} found`);
  assert.equal(c.confident, want.confident ?? true, `${where} confident`);
}

const noPopUp = (kind, text, options) => assert.equal(isConfident(parse(text, { ...BASE, ...options })), false, `${kind}: ${text}`);

// [public source, text, what it reads as]
const IN_LINES = [
  ['SharePoint and Outlook "Created" column (en-US)', 'Created: 11/5/2024 8:00 AM by alice',
    { iso: '2024-11-05T08:00:00.000Z', label: 'MM/DD/YYYY', found: '11/5/2024 8:00 AM' }],
  ['PHP error_log', '[17-Mar-2023 14:05:09 UTC] PHP Warning:  Undefined variable $x',
    { iso: '2023-03-17T14:05:09.000Z', found: '17-Mar-2023 14:05:09 UTC', zone: fixed(0, 'UTC') }],
  // A month word in the prose before the stamp, where the stamp's own finder could not read it.
  ['Apache access log (Common Log Format) after the word "may"',
    'may retry: 10.0.0.9 - - [10/Oct/2000:13:55:36 -0700] "GET /x" 200',
    { iso: '2000-10-10T20:55:36.000Z', label: 'Common Log Format', found: '10/Oct/2000:13:55:36 -0700' }],
  ['PHP error_log after month words', 'Mar batch, may retry: [17-Mar-2023 14:05:09 UTC] PHP Warning: x',
    { iso: '2023-03-17T14:05:09.000Z', found: '17-Mar-2023 14:05:09 UTC', zone: fixed(0, 'UTC') }],
  ['Gmail reply attribution', 'On Fri, Mar 17, 2023 at 2:05 PM Alice <alice@example.com> wrote:',
    { iso: '2023-03-17T14:05:00.000Z', found: 'Fri, Mar 17, 2023 at 2:05 PM' }],
  ['CSV export with a day-first date (de-DE)', 'alice;17.03.2023 14:05;ok',
    { iso: '2023-03-17T14:05:00.000Z', label: 'DD/MM/YYYY', found: '17.03.2023 14:05' }],
  ['ls -l, a file of this year', '-rw-r--r-- 1 alice staff 4096 Mar 17 14:05 notes.txt',
    { iso: '2023-03-17T14:05:00.000Z', label: 'Syslog', found: 'Mar 17 14:05' }],
  ['ls -l, a file of an earlier year', '-rw-r--r-- 1 alice staff 4096 Mar 17  2022 old.txt',
    { iso: '2022-03-17T00:00:00.000Z', found: 'Mar 17 2022' }],
  ['last(1)', 'alice  pts/0  10.0.0.7  Fri Mar 17 14:05   still logged in',
    { iso: '2023-03-17T14:05:00.000Z', found: 'Mar 17 14:05' }],
  // The word the pattern allows before the month is itself a month word here; the stamp is the second.
  ['ls -l, after a month word', 'sizes for Mar Apr 17 14:05 notes.txt',
    { iso: '2023-04-17T14:05:00.000Z', label: 'Syslog', found: 'Apr 17 14:05' }],
  ['date(1) in the en_GB locale, in a line', 'built on Fri 17 Mar 14:05:09 GMT 2023 by ci',
    { iso: '2023-03-17T14:05:09.000Z', label: 'Unix date', found: 'Fri 17 Mar 14:05:09 GMT 2023' }],
  ['Python logging asctime with a prose date', 'Backup done 17 March 2023 at 14:05 ok',
    { iso: '2023-03-17T14:05:00.000Z', found: '17 March 2023 at 14:05' }],
  ['Chicago Manual of Style, "the 17th of March"', 'on the 17th of March 2023 at 14:05 CET ok',
    { iso: '2023-03-17T13:05:00.000Z', found: '17th of March 2023 at 14:05 CET' }],
  ['Oracle DD-MON-RR in a query result', 'ORDER 42 SHIPPED 17-MAR-23 OK',
    { iso: '2023-03-17T00:00:00.000Z', found: '17-MAR-23' }],
  // Month words at the edges of what the line's scan lets each finder look for: a one-digit day
  // before a Redis month, a year glued to the comma after the month, a dotted month with a day's
  // suffix, a syslog month as the line's first word.
  ['Redis log, a one-digit day', '1:M 5 Jun 2023 09:15:00.123 * Ready to accept connections',
    { iso: '2023-06-05T09:15:00.123Z', label: 'Redis log', found: '5 Jun 2023 09:15:00.123' }],
  ['Redis log before 3.0, a one-digit day', '[12] 5 Jun 09:15:00.123 * Server started',
    { iso: '2023-06-05T09:15:00.123Z', label: 'Redis log', found: '5 Jun 09:15:00.123' }],
  ['day, month word and a year after a bare comma', 'Backup done 17 Mar,2023 14:05 ok',
    { iso: '2023-03-17T14:05:00.000Z', label: 'Day Month Year', found: '17 Mar,2023 14:05' }],
  ['dotted month word and a day with its suffix', 'Paid on Mar. 17th, 2023 at 2:05 PM ok',
    { iso: '2023-03-17T14:05:00.000Z', label: 'Month Day Year', found: 'Mar. 17th, 2023 at 2:05 PM' }],
  ['BSD syslog without a priority', 'Jun 1 09:15:00 host sshd[1]: Accepted publickey',
    { iso: '2023-06-01T09:15:00.000Z', label: 'Syslog', found: 'Jun 1 09:15:00' }],
];

const IN_LINES_NEAR = [
  ['version with four parts', 'release 1.2.2023.4 is out'],
  ['version with a pre-release tag', 'build 3.17.2023-rc1 ready'],
  ['phone number', 'call +1 555-123-4567 now'],
  ['phone number, dotted', 'tel 030.1234.5678 office'],
  ['IPv4 address', 'host 10.0.17.203 up'],
  ['file, line and column', 'error at app.js:17:5 in render'],
  ['ratio and score', 'ratio 16:9 and score 3-1'],
  ['duration', 'took 14:05 min on Mar runs'],
  ['month and day without year or time', 'see you Mar 17 then'],
  ['month word in lower case before a clock', 'it may 17 14:05 be'],
];

const WITHOUT_TIME = [
  ['Keep a Changelog heading', '## [2.3.1] - 2023-03-17', { iso: '2023-03-17T00:00:00.000Z', found: '2023-03-17' }],
  ['sitemaps.org <lastmod>', '<url><lastmod>2023-03-17</lastmod></url>', { iso: '2023-03-17T00:00:00.000Z', found: '2023-03-17' }],
  ['git log --date=short --format="%h %ad %s"', 'a1b2c3d 2023-03-17 Fix the parser',
    { iso: '2023-03-17T00:00:00.000Z', label: 'ISO 8601 date', found: '2023-03-17' }],
  ['a date at the end of a sentence', 'Released on 2023/03/17.', { iso: '2023-03-17T00:00:00.000Z', found: '2023/03/17' }],
  ['compact date in a backup path', 'restore /var/backups/20230317/db.sql', { iso: '2023-03-17T00:00:00.000Z', found: '20230317' }],
  ['compact date in a file name', 'ls db-20230317.sql.gz', { iso: '2023-03-17T00:00:00.000Z', label: 'YYYYMMDD', found: '20230317' }],
];

const WITHOUT_TIME_NEAR = [
  ['date path of a blog post', 'see /2023/03/17/post'],
  ['version glued to a date', 'tag v2023-03-17-beta'],
  ['phone number with dashes', 'tel 2023-456-7890'],
  ['hash beginning with a date', 'commit 20230317abcdef0'],
  ['impossible compact date in a path', 'build-20231399/'],
  ['build number in a path', 'ci/12345678/log'],
  ['hash', 'sha d41d8cd98f00b204e9800998ecf8427e'],
];

const CONNECTORS = [
  ['Google Calendar event time, range with an en dash', 'Fri, Mar 17, 2023 2:05\u20133:00 PM EST',
    { iso: '2023-03-17T19:05:00.000Z', found: 'Fri, Mar 17, 2023 2:05\u20133:00 PM EST', zone: fixed(-18000, 'EST') }],
  ['Outlook meeting, range with a spaced hyphen', 'When: 3/17/2023 11:00 - 1:00 PM CET',
    { iso: '2023-03-17T10:00:00.000Z', found: '3/17/2023 11:00 - 1:00 PM CET' }],
  ['conference schedule, range with a glued hyphen', 'Talk: 2023-03-17 14:00-15:30 CET, room B',
    { iso: '2023-03-17T13:00:00.000Z', found: '2023-03-17 14:00-15:30 CET' }],
  ['calendar invite, glued hyphen range with the meridiem at its end', 'When: Mar 17, 2023 2:00-3:30 PM EST',
    { iso: '2023-03-17T19:00:00.000Z', found: 'Mar 17, 2023 2:00-3:30 PM EST' }],
  ['shift schedule, glued hyphen range an hour long', 'Shift: 2023-01-17 08:00-09:00 PST',
    { iso: '2023-01-17T16:00:00.000Z', found: '2023-01-17 08:00-09:00 PST' }],
  // An offset then the zone's name stays an offset, also when the name is the winter one in summer.
  ['RFC 3339 offset with the zone named after it', '2023-03-17 14:00-05:00 EST', { iso: '2023-03-17T19:00:00.000Z' }],
  ['RFC 3339 offset, summer time under its winter name', '2023-03-17T14:00:00-07:00 PST', { iso: '2023-03-17T21:00:00.000Z' }],
  ['RFC 3339 offset, winter time under its summer name', '2023-01-17T14:00:00-08:00 PDT', { iso: '2023-01-17T22:00:00.000Z' }],
  ['ISO date "at" a time', 'deploy 2023-03-17 at 14:05 UTC', { iso: '2023-03-17T14:05:00.000Z', label: 'ISO 8601', found: '2023-03-17 at 14:05 UTC' }],
  ['US date "at" a time', '3/17/2023 at 2:05 PM', { iso: '2023-03-17T14:05:00.000Z', label: 'MM/DD/YYYY' }],
];

const CONNECTORS_NEAR = [
  ['time range without a date', 'open 14:05-15:00 CET'],
  ['offset and zone name that contradict each other', 'at 2023-03-17T14:00:00-15:30 CET'],
  ['score and time', 'score 2-1 at 14:05'],
];

const TOKEN_EDGES = [
  ['ULID spec, an identifier in a JSON object', '{"id":"01GW7Z3QH0VQ7W5N0WJ2C3D4E5","n":1}',
    { iso: '2023-03-23T19:28:42.016Z', label: 'ULID', found: '01GW7Z3QH0VQ7W5N0WJ2C3D4E5', zone: null }],
  ['Java long literal (JLS §3.10.1)', 'return Instant.ofEpochMilli(1679061909000L); // created',
    { iso: '2023-03-17T14:05:09.000Z', found: '1679061909000L' }],
  ['find -printf %T@ (ten fraction digits)', '1679061909.1234567890 ./notes.txt',
    { iso: '2023-03-17T14:05:09.123Z', found: '1679061909.1234567890' }],
  ['iCalendar (RFC 5545) DTSTART in UTC', 'DTSTART:20230317T140509Z\nDTEND:20230317T150000Z',
    { iso: '2023-03-17T14:05:09.000Z', label: 'ISO 8601 basic', found: '20230317T140509Z' }],
  ['iCalendar (RFC 5545) DTSTART with TZID', 'BEGIN:VEVENT DTSTART;TZID=Europe/Berlin:20230317T140509 SUMMARY:x',
    { iso: '2023-03-17T13:05:09.000Z', found: '20230317T140509', zone: { kind: 'iana', id: 'Europe/Berlin' } }],
  ['ISO 8601 basic with a comma fraction, then text', 'at 20230317T140509,5Z done',
    { iso: '2023-03-17T14:05:09.500Z', found: '20230317T140509,5Z' }],
];

const TOKEN_EDGES_NEAR = [
  ['ObjectId-shaped hex from before 1990', 'key "0123456789abcdef01234567" set'],
  ['version after an epoch-long number', 'v 1679061909.1234567890.5 x'],
  ['epoch with letters glued on', 'id 1679061909000Lx'],
  ['UUID version 4 in JSON', '{"id":"550e8400-e29b-41d4-a716-446655440000"}'],
];

// [public source, text, what it reads as] read as whole selections.
const FAMILIES = [
  ['date(1) in the en_GB locale', 'Fri 17 Mar 14:05:09 GMT 2023', { iso: '2023-03-17T14:05:09.000Z', label: 'Unix date' }],
  ['date(1) in de_DE', 'Fr 17. Mär 14:05:09 CET 2023', { iso: '2023-03-17T13:05:09.000Z', zone: fixed(3600, 'CET') }],
  ['toLocaleString de-DE, dateStyle full, with MEZ', 'Freitag, 17. März 2023 um 14:05:09 MEZ', { iso: '2023-03-17T13:05:09.000Z' }],
  ['date(1) in fr_FR', 'ven. 17 mars 2023 14:05:09 CET', { iso: '2023-03-17T13:05:09.000Z' }],
  ['toLocaleString fr-FR, dateStyle full', 'vendredi 17 mars 2023 à 14:05:09', { iso: '2023-03-17T14:05:09.000Z', zone: ASSUMED }],
  ['toLocaleString es-ES, dateStyle full', 'viernes, 17 de marzo de 2023, 14:05:09', { iso: '2023-03-17T14:05:09.000Z' }],
  ['toLocaleString it-IT, dateStyle full', 'venerdì 17 marzo 2023 alle ore 14:05:09', { iso: '2023-03-17T14:05:09.000Z' }],
  ['toLocaleString pt-BR, dateStyle full', 'sexta-feira, 17 de março de 2023 às 14:05:09', { iso: '2023-03-17T14:05:09.000Z' }],
  ['toLocaleString nl-NL, dateStyle full', 'vrijdag 17 maart 2023 om 14:05:09', { iso: '2023-03-17T14:05:09.000Z' }],
  ['toLocaleString sv-SE, dateStyle full', 'fredag 17 mars 2023 kl. 14:05:09', { iso: '2023-03-17T14:05:09.000Z' }],
  ['toLocaleString da-DK, dots in the time', 'fredag den 17. marts 2023 kl. 14.05.09', { iso: '2023-03-17T14:05:09.000Z' }],
  ['date(1) in nb_NO', 'fre. 17. mars 2023 kl. 14:05:09 CET', { iso: '2023-03-17T13:05:09.000Z' }],
  ['toLocaleString pl-PL, dateStyle full', 'piątek, 17 marca 2023 14:05:09', { iso: '2023-03-17T14:05:09.000Z' }],
  ['toLocaleString ru-RU, dateStyle full', 'пятница, 17 марта 2023 г. в 14:05:09', { iso: '2023-03-17T14:05:09.000Z' }],
  ['date(1) in ru_RU', 'Пт 17 мар 2023 14:05:09 MSK', { iso: '2023-03-17T11:05:09.000Z' }],
  ['toLocaleString cs-CZ, dateStyle full', 'pátek 17. března 2023 v 14:05:09', { iso: '2023-03-17T14:05:09.000Z' }],
  ['toLocaleString tr-TR, dateStyle full', '17 Mart 2023 Cuma 14:05:09', { iso: '2023-03-17T14:05:09.000Z' }],
  ['ISO 8601 week date', '2023-W11-5', { iso: '2023-03-17T00:00:00.000Z', label: 'ISO 8601 week date' }],
  ['ISO 8601 week date with a time', '2023-W11-5T14:05:09Z', { iso: '2023-03-17T14:05:09.000Z' }],
  ['ISO 8601 ordinal date (date +%Y-%j)', '2023-076', { iso: '2023-03-17T00:00:00.000Z', label: 'ISO 8601 ordinal date' }],
  ['openssl x509 -noout -dates', 'notAfter=Mar 17 14:05:09 2023 GMT', { iso: '2023-03-17T14:05:09.000Z' }],
  ['ASN.1 GeneralizedTime (X.680, LDAP createTimestamp)', '20230317140509Z',
    { iso: '2023-03-17T14:05:09.000Z', label: 'ASN.1 GeneralizedTime', zone: fixed(0, 'UTC') }],
  ['ASN.1 GeneralizedTime with a fraction and an offset', '20230317140509.5+0100', { iso: '2023-03-17T13:05:09.500Z' }],
  ['ASN.1 UTCTime (RFC 5280 §4.1.2.5.1)', '230317140509Z', { iso: '2023-03-17T14:05:09.000Z', label: 'ASN.1 UTCTime' }],
  ['ASN.1 UTCTime of the last century', '990317140509Z', { iso: '1999-03-17T14:05:09.000Z' }],
  ['iCalendar (RFC 5545) property', 'DTSTART;TZID=Europe/Berlin:20230317T140509', { iso: '2023-03-17T13:05:09.000Z' }],
  ['JavaScript Date constructor', 'new Date(1679061909000)', { iso: '2023-03-17T14:05:09.000Z', zone: null }],
  ['java.time.Instant.ofEpochSecond', 'Instant.ofEpochSecond(1679061909L)', { iso: '2023-03-17T14:05:09.000Z' }],
  ['Java long literal', '1679061909000L', { iso: '2023-03-17T14:05:09.000Z', label: 'Unix milliseconds' }],
  ['MongoDB shell ISODate', 'ISODate("2023-03-17T14:05:09Z")', { iso: '2023-03-17T14:05:09.000Z' }],
  ['pandas Timestamp repr', "Timestamp('2023-03-17 14:05:09', tz='UTC')", { iso: '2023-03-17T14:05:09.000Z' }],
  ['Python datetime repr', 'datetime.datetime(2023, 3, 17, 14, 5, 9, tzinfo=datetime.timezone.utc)',
    { iso: '2023-03-17T14:05:09.000Z', label: 'Python datetime', zone: fixed(0, 'UTC') }],
  ['Python datetime repr, microseconds, naive', 'datetime.datetime(2023, 3, 17, 14, 5, 9, 123456)',
    { iso: '2023-03-17T14:05:09.123Z', zone: ASSUMED }],
  ['Oracle TIMESTAMP, NLS_TIMESTAMP_FORMAT default', '17-MAR-23 02.05.09.000000 PM',
    { iso: '2023-03-17T14:05:09.000Z', label: 'Oracle timestamp' }],
  ['Oracle TIMESTAMP WITH TIME ZONE', '17-MAR-23 02.05.09.000000 PM +01:00', { iso: '2023-03-17T13:05:09.000Z' }],
  ['Intl ja-JP-u-ca-japanese', '令和5年3月17日', { iso: '2023-03-17T00:00:00.000Z', label: 'Japanese date' }],
  ['Intl ja-JP-u-ca-japanese with a time', '令和5年3月17日 14時05分', { iso: '2023-03-17T14:05:00.000Z' }],
  ['Japanese era, first year written 元', '平成元年1月8日', { iso: '1989-01-08T00:00:00.000Z' }],
];

const FAMILIES_NEAR = [
  ['month word of another language and a year', 'Mai 2023'],
  ['filler words and a month word, no day', 'ore 12 mars'],
  ['dotted time alone', 'kl. 14.05'],
  ['day and month word, then a time: its hour is no two-digit year', '17 Mar 14:05:09'],
  ['week that does not exist', '2023-W54-1'],
  ['ordinal day beyond the year', '2023-366'],
  ['ordinal-looking version', '2023-076-beta'],
  ['bare week number', 'W11'],
  ['hex and Z', '0a1b2c3dZ'],
  ['thirteen digits and Z', '1234567890123Z'],
  ['Date with no argument', 'new Date()'],
  ['Date of a small number', 'new Date(42)'],
  ['datetime with month 13', 'datetime.datetime(2023, 13, 1)'],
  ['datetime in a zone it cannot know', 'datetime.datetime(2023, 3, 17, tzinfo=tzlocal())'],
  ['dotted numbers and PM', '1.02.03.000000 PM'],
  ['era without a year', '令和'],
  ['era date that does not exist', '令和5年13月1日'],
  ['size', '17.5 GB'],
  ['build number', 'build 20231'],
];

test('timestamps inside lines are found as their tools print them', () => {
  for (const [source, text, want, options] of IN_LINES) check(source, text, want, options);
  for (const [kind, text] of IN_LINES_NEAR) noPopUp(kind, text);
});

test('dates without a time are found inside text', () => {
  for (const [source, text, want] of WITHOUT_TIME) check(source, text, want);
  for (const [kind, text] of WITHOUT_TIME_NEAR) noPopUp(kind, text);
});

test('"at" between date and time, and time ranges that name their zone at the end', () => {
  for (const [source, text, want] of CONNECTORS) check(source, text, want);
  for (const [kind, text] of CONNECTORS_NEAR) noPopUp(kind, text);
});

test('identifiers, epochs and basic times at the edges of tokens', () => {
  for (const [source, text, want] of TOKEN_EDGES) check(source, text, want);
  for (const [kind, text] of TOKEN_EDGES_NEAR) noPopUp(kind, text);
});

test('other languages, week and ordinal dates, ASN.1, code, Oracle and Japanese eras read whole', () => {
  for (const [source, text, want] of FAMILIES) check(source, text, want);
  for (const [kind, text] of FAMILIES_NEAR) noPopUp(kind, text);
});

test('a found date in a long line still never pops up unasked', () => {
  const long = `${'x '.repeat(50)}Created: 11/5/2024 8:00 AM by alice`;
  const r = parse(long, BASE);
  assert.deepEqual([r.found, isConfident(r)], ['11/5/2024 8:00 AM', false]);
});

// Text searched as given, not cleaned first: white space other than a space around a month word is
// white space to the finders' patterns, and so to the scan that decides which of them run.
test('stamps found with tabs and other white space around their month words', () => {
  const opts = { ...BASE, dateOrder: 'MDY', numberUnit: 'auto' };
  for (const [text, want, label] of [
    ['sent Fri,\t17 Mar\u00A02023 14:05:09 +0100 ok', '2023-03-17T13:05:09.000Z', 'RFC 2822'],
    ['built Fri 17\tMar 14:05:09 GMT 2023 ok', '2023-03-17T14:05:09.000Z', 'Unix date'],
    ['on Mar\t17,\u20032023 at 2:05 PM ok', '2023-03-17T14:05:00.000Z', 'Month Day Year'],
    ['x Jun  1 09:15:00 host', '2023-06-01T09:15:00.000Z', 'Syslog'],
  ]) {
    const c = extract(text, opts).candidates[0];
    assert.deepEqual([iso(c.ns), c.label], [want, label], JSON.stringify(text));
  }
});

// A month word of another language counts only as a whole word, in any case: not glued to a digit,
// a low line or more letters.
test('month words of other languages are whole words in any case', () => {
  for (const [text, want] of [
    ['17 MARS 2023', '2023-03-17T00:00:00.000Z'], ['17 Janv. 2023 14:05', '2023-01-17T14:05:00.000Z'],
    ['17 dez 2023 14:05', '2023-12-17T14:05:00.000Z'], ['DEZ 17 2023', '2023-12-17T00:00:00.000Z'],
  ]) assert.equal(iso(parse(text, BASE).candidates[0].ns), want, text);
  for (const text of ['17_mars 2023', '17 mars2023', '17 marsx 2023']) assert.equal(parse(text, BASE), null, text);
});
