// Time of `parse`: the median over everyday inputs, and the worst over hostile ones of up to 2000 code
// units (long runs, repeated dates, nested brackets, long zone tails, near-misses of every pattern).
// Goals: median ≤ 20 µs, no input over 2 ms; over the shared mix (bench/mix.mjs) ≤ 3.3 µs per text and
// whole log lines ≤ 5 µs median. Figures only; nothing fails on them.
import { performance } from 'node:perf_hooks';
import { parse } from '../src/engine/parse.js';
import { MIX, LOG_LINES, warmUp } from './mix.mjs';

const OPTS = { zone: 'America/New_York', dateOrder: 'MDY', numberUnit: 'auto', now: Date.UTC(2024, 10, 5, 12) };

const logLine = (n, stamp) => {
  const words = 'GET /api/v1/items?id=42 200 level=info msg="request served" user=alice latency_ms=12 ';
  const head = `${words.repeat(Math.ceil(n / words.length))}`.slice(0, Math.max(0, n - stamp.length - 1));
  return `${head} ${stamp}`;
};

const REPRESENTATIVE = [
  '1730793600', '1730793600123', '1730793600123456', '1730793600123456789', '1,730,793,600', '1730793600.5',
  '20241105', '20241105080000', '6729d0800000000000000000', '0192fb56-7400-7000-8000-000000000000',
  'f4948000-9b4b-11ef-8000-000000000000', '01JBXNCX000000000000000000', '2024-11-05T08:00:00.123Z',
  '2024-11-05 16:00:00', '2024-11-05T08:00:00+05:30[Asia/Kolkata]', '2024/11/05', '20241105T080000Z',
  'Tue Nov 5 08:00:00 UTC 2024', 'Tue, 05 Nov 2024 08:00:00 GMT', '05/Nov/2024:08:00:00 +0000', '5 November 2024',
  'Tue Nov 05 2024 08:00:00 GMT+0000 (Coordinated Universal Time)', 'Nov 5, 2024 4:00 PM', 'Nov 5 08:00:00',
  '05/11/2024', '05.11.2024 08:00', '05-Nov-24', '2024年11月5日 下午4点30分', 'now',
  '"created_at": "2024-11-05T08:00:00Z",', 'time=2024-11-05T08:00:00.123Z level=info', 'hello world',
  logLine(120, '2024-11-05T08:00:00.123Z'), logLine(400, '1730793600'), logLine(1000, '2024-11-05 08:00:00 UTC'),
  logLine(2000, '1730793600123'),
  // Log lines, locale and language forms.
  '2023-06-01 09:15:00.123 CEST [1234] LOG:  database system is ready', 'Thu Jun 1 09:15:00 2023 +0200',
  'Thu Jun 01 09:15:00 GMT+02:00 2023', 'Fri, 21 Nov 1997 09(comment):   55  :  06 -0600',
  '127.0.0.1 - frank [10/Oct/2000:13:55:36 -0700] "GET /apache_pb.gif HTTP/1.0" 200 2326',
  "<34>Oct 11 22:14:15 mymachine su: 'su root' failed for lonvick on /dev/pts/8",
  '2023/06/01 09:15:00 [error] 1234#0: *1 open() failed', 'I0601 09:15:00.123456   42 main.go:17] Starting',
  '06-01 09:15:00.123  1234  1234 I ActivityManager: Start proc', '12:M 01 Jun 2023 09:15:00.123 * Ready',
  '{"id": 1, "created_at": "Thu Jun 01 09:15:00 +0000 2023", "lang": "en"}', '2023年6月1日木曜日 9時15分00秒 日本標準時',
  '2023. 6. 1. 오전 9:15:00', '二〇二三年六月一日', '2023年6月1日 09:15（北京时间）', '1EC9414C-232A-6B00-B3C8-9F6BDECED846',
  logLine(400, 'Jun  1 09:15:00 host sshd[1]: x'), logLine(2000, '[01/Jun/2023:09:15:00 +0200] "GET /"'),
];

// Each shape at 2000 units (searched for timestamps) and at 160 (also read whole by every recogniser).
function adversarial(n) {
  const out = [];
  const fill = (unit) => unit.repeat(Math.floor(n / unit.length));
  out.push(
    ['digits', fill('1')], ['zeros', fill('0')], ['spaces then digit', `${' '.repeat(n - 1)}1`],
    ['digits with a fraction', `${fill('1').slice(12)}1730793600.5`], ['grouped digits', `${fill('1,').slice(4)}000`],
    ['nested parens', `${'('.repeat(n / 2 - 1)}1${')'.repeat(n / 2 - 1)}`], ['open brackets', fill('[')],
    ['punctuation run', `${fill(':').slice(1)}x`], ['quotes', fill('"')], ['key chain', `${fill('a=').slice(2)}1`],
    ['repeated dates', fill('2024-11-05 08:00 ')], ['repeated epochs', fill('1730793600 ')],
    ['repeated ms epochs', fill('1730793600123 ')], ['adjacent epochs', fill('1730793600.')],
    ['long Z tail', `2024-11-05T08:00:00${fill(' Z').slice(20)}`], ['long offset tail', `2024-11-05T08:00${fill(' UTC+8').slice(20)}`],
    ['paren tail', `2024-11-05 08:00 ${fill('((').slice(20)}`], ['bracket tail', `2024-11-05 08:00 ${fill('[!a-').slice(20)}`],
    ['zone-name tail', `2024-11-05 08:00 ${fill('America/').slice(20)}`], ['Chinese marks', fill('年月日点')],
    ['Chinese year', `2024年${fill('1').slice(6)}月`], ['hex run', fill('f')], ['ulid-ish run', fill('01')],
    ['uuid-ish', fill('0192fb56-7400-')], ['weekday run', `${fill('Tue, ').slice(20)}05 Nov 2024`],
    ['month run', fill('Nov ')], ['time run', fill('08:00:')], ['meridiem run', fill('1:00 pm ')],
    ['ymd near-miss', `2024-11-05T${fill('9').slice(11)}`], ['ymd near-miss 2', fill('2024-11-')],
    ['isoBasic near-miss', fill('20241105T')], ['dayFirst near-miss', fill('05 Nov ')], ['unixDate near-miss', fill('Nov 5 08:00:00 ')],
    ['monthFirst near-miss', `Nov 5 ${fill('1 ').slice(6)}`], ['yearLast near-miss', `${fill('1-').slice(4)}2024`],
    ['extract near-miss', fill('2024-11-05 0')], ['extract digits+dots', fill('1730793600.1.')],
    ['extract 11 digits', fill('17307936001 ')], ['white space mix', fill(' \u00A0\u200B\t\u3000')],
    ['emoji', fill('\u{1F600}')], ['lone surrogates', fill('\uD800')],
    // Zones after found date-times, and the log, mail, JSON and locale forms.
    ['zones after found times', fill('2024-11-05 08:00 CEST ')], ['bad offsets after found times', fill('2024-11-05 08:00 +6000 ')],
    ['one-digit offsets after found times', fill('2024-11-05 08:00 -4 ')],
    ['zone words after a found time', `2024-11-05 08:00 ${fill('CEST ').slice(20)}`],
    ['parens after a found time', `x 2024-11-05 08:00 CEST ${fill('(').slice(30)}`],
    ['zone-like words after a found time', `x 2024-11-05 08:00 ${fill('BRT ').slice(30)}`],
    ['syslog lines', fill('<34>Jun  1 09:15:00 h s[1]: x ')], ['glog lines', fill('I0601 09:15:00.123456 42 a.go:17] ')],
    ['glog near-miss', fill('I0601 09:15:00.1 ')], ['logcat lines', fill('06-01 09:15:00.123  1  2 I T: ')],
    ['logcat near-miss', fill('06-01 09:15:00.1 ')], ['Redis lines', fill('1:M 01 Jun 2023 09:15:00.123 * r ')],
    ['Redis near-miss', fill('1:M 01 Jun ')], ['CLF stamps', fill('[01/Jun/2023:09:15:00 +0200] ')],
    ['CLF near-miss', fill('[01/Jun/2023:')], ['date(1) strings', fill('Thu Jun 1 09:15:00 2023 ')],
    ['git dates', fill('Date: Thu Jun 1 09:15:00 2023 +0200 ')], ['RFC 2822 stamps', fill('Thu, 1 Jun 2023 09:15:00 +0200 ')],
    ['slashed stamps', fill('2023/06/01 09:15:00 [e] ')], ['JSON quoted dates', fill('"2023-06-01", ')],
    ['JSON quoted near-miss', fill('"Jun 1 x", ')], ['quoted hints', fill('"1:2')],
    ['RFC 2822 comments', `Thu, ${fill('(a) ').slice(40)}1 Jun 2023 09:15 +0200`],
    ['nested comments', `Thu, 1 Jun 2023 ${'('.repeat(n / 2 - 10)}${')'.repeat(n / 2 - 10)}`],
    ['Chinese numerals', fill('二〇二三年六月一日')], ['Chinese numeral run', `${fill('十').slice(1)}年`],
    ['Japanese near-miss', fill('2023年6月1日(木) 午前')], ['Korean near-miss', fill('2023. 6. 1. ')],
    ['Beijing brackets', fill('（北京时间）')],
    // Stamps found inside lines, and the rarer whole forms.
    ['US dates in a line', fill('on 11/5/2024 8:00 AM x ')], ['US date near-miss', fill('1/5/20 ')],
    ['month-word dates in a line', fill('Fri, Mar 17, 2023 at 2:05 PM ')], ['PHP stamps', fill('[17-Mar-2023 14:05:09 UTC] ')],
    ['ls -l rows', fill('4096 Mar 17 14:05 a ')], ['dates without time', fill('2023-03-17 ')], ['compact dates in paths', fill('/20230317/')],
    ['iCalendar lines', fill('DTSTART;TZID=Europe/Berlin:20230317T140509 ')], ['quoted ULIDs', fill('"01GW7Z3QH0VQ7W5N0WJ2C3D4E5",')],
    ['time ranges', fill('3/17/2023 11:00 - 1:00 PM CET ')], ['range near-miss', fill('1:00 – ')],
    ['locale month words', fill('17 mars ')], ['locale weekday run', fill('fredag den ')], ['code calls', fill('new Date(')],
    ['ISO week near-miss', fill('2023-W1')], ['era marks', fill('令和5年')],
  );
  // Short near-misses go down the whole-text path with every recogniser.
  for (const s of ['2024-11-05T08:00:00 XYZ', 'Tue Nov 5 08:00:00 XYZ 2024', '31/31/2024', 'Nov 5', '123456789012345678901234',
    'Thu Jun 1 09:15:00 2023 XYZ', '2023年6月1日(木) 午前9:15 XYZ', '二〇二三年六月一日 XYZ', 'Thu, (a) 1 Jun 2023 09:15 XYZ',
    'vendredi 17 mars 2023 à 14:05 XYZ', 'datetime.datetime(2023, 3, 17, 14, 5, XYZ)', '17-MAR-23 02.05.09.000000 PM XYZ',
    '2023-W11-5T14:05 XYZ', '20230317140509Z XYZ']) {
    out.push([`short: ${s}`, `${s}${' Z'.repeat(Math.max(0, (n - s.length) >> 1))}`]);
  }
  return out.map(([name, text]) => [`${name} (${text.length})`, text]);
}

function perCall(text, reps) {
  const t0 = performance.now();
  for (let i = 0; i < reps; i++) parse(text, OPTS);
  return ((performance.now() - t0) * 1000) / reps; // µs
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (us) => (us >= 1000 ? `${(us / 1000).toFixed(2)} ms` : `${us.toFixed(1)} µs`);

// Warm the caches and the JIT first.
const warm = (texts) => warmUp((s) => parse(s, OPTS), texts);
warm(REPRESENTATIVE);

// Per input, the median of several batches: the machine is shared, and a batch that another process
// interrupted should not stand for the input.
const everyday = REPRESENTATIVE.map((s) => ({ s, us: median(Array.from({ length: 15 }, () => perCall(s, 40))) }));
console.log(`parse, everyday inputs (${everyday.length}, lengths up to ${Math.max(...REPRESENTATIVE.map((s) => s.length))} units)`);
console.log(`  median ${fmt(median(everyday.map((x) => x.us)))} per call (goal ≤ 20 µs)`);
const slowest = [...everyday].sort((a, b) => b.us - a.us).slice(0, 3);
for (const x of slowest) console.log(`  slow: ${fmt(x.us)}  ${JSON.stringify(x.s.length > 50 ? `${x.s.slice(0, 24)}…(${x.s.length})` : x.s)}`);

// The whole mix per turn, as a reader of many selections sees it: the mean per text, the median of
// several turns. Then whole log lines, each alone: the median over the lines.
warm([...MIX, ...LOG_LINES]);
const turns = Array.from({ length: 15 }, () => {
  const t0 = performance.now();
  for (let i = 0; i < 20; i++) for (const s of MIX) parse(s, OPTS);
  return ((performance.now() - t0) * 1000) / (20 * MIX.length);
});
console.log(`parse, the mix of bench/mix.mjs (${MIX.length} texts): ${fmt(median(turns))} per text (goal ≤ 3.3 µs)`);
const lines = LOG_LINES.map((s) => median(Array.from({ length: 15 }, () => perCall(s, 40))));
console.log(`parse, whole log lines (${LOG_LINES.length}): median ${fmt(median(lines))}, worst ${fmt(Math.max(...lines))} (goal ≤ 5 µs median)`);

const hostile = [...adversarial(2000), ...adversarial(160)].map(([name, s]) => {
  // Each input alone, the median of several single calls, so one collection pause does not count;
  // the fastest run is kept too, since on a loaded machine pauses can outnumber quiet runs.
  const runs = Array.from({ length: 21 }, () => perCall(s, 1));
  return { name, s, us: median(runs), fastest: Math.min(...runs) };
});
hostile.sort((a, b) => b.us - a.us);
console.log(`parse, hostile inputs (${hostile.length}, up to ${Math.max(...hostile.map((x) => x.s.length))} units)`);
console.log(`  worst ${fmt(hostile[0].us)} (${hostile[0].name}) (goal ≤ 2 ms); its fastest run ${fmt(hostile[0].fastest)}`);
console.log(`  worst text: ${JSON.stringify(hostile[0].s.slice(0, 60))}…`);
for (const x of hostile.slice(0, 6)) console.log(`  ${fmt(x.us).padStart(10)}  ${x.name}`);
