// The texts the speed figures are measured on, shared by the parse bench and the comparisons: what
// people select (alone, and inside the lines they come in), near-misses, and whole log lines; and the
// warm-up both give a parser before they time it.
import { performance } from 'node:perf_hooks';

/**
 * `read` run over `texts` for a while before anything is timed, as in a page that has read many
 * selections: for a time rather than a count of rounds, since a count that was once enough leaves the
 * code still being compiled as it grows, and the compiling, done on other threads, would be timed too.
 */
export function warmUp(read, texts, ms = 1500) {
  const t0 = performance.now();
  while (performance.now() - t0 < ms) for (const s of texts) read(s);
}

// Selected alone: numbers, identifiers, every date family the engine reads, and texts that are no time.
export const MIX = [
  '1730793600', '1730793600123', '1730793600123456', '1730793600123456789', '1,730,793,600', '1730793600.5',
  '20241105', '20241105080000', '6729d0800000000000000000', '0192fb56-7400-7000-8000-000000000000',
  'f4948000-9b4b-11ef-8000-000000000000', '01JBXNCX000000000000000000', '2024-11-05T08:00:00.123Z',
  '2024-11-05 16:00:00', '2024-11-05T08:00:00+05:30[Asia/Kolkata]', '2024/11/05', '20241105T080000Z',
  'Tue Nov 5 08:00:00 UTC 2024', 'Tue, 05 Nov 2024 08:00:00 GMT', '05/Nov/2024:08:00:00 +0000', '5 November 2024',
  'Tue Nov 05 2024 08:00:00 GMT+0000 (Coordinated Universal Time)', 'Nov 5, 2024 4:00 PM', 'Nov 5 08:00:00',
  '05/11/2024', '05.11.2024 08:00', '05-Nov-24', '2024年11月5日 下午4点30分', 'now', '11/5/2024 8:00 AM',
  '"created_at": "2024-11-05T08:00:00Z",', 'time=2024-11-05T08:00:00.123Z level=info', 'hello world',
  'Thu Jun 1 09:15:00 2023 +0200', 'Thu Jun 01 09:15:00 GMT+02:00 2023', 'March 17, 2023', '17 March 2023 14:05',
  '638146587090000000', '45002.586909722', '20230317140509Z', '230317140509Z', '2023-W11-5', '2023-076',
  'Fri 17 Mar 14:05:09 GMT 2023', 'ven. 17 mars 2023 14:05:09 CET', 'Fr 17. Mär 14:05:09 CET 2023',
  'new Date(1679061909000)', '1679061909000L', '1679061909.1234567890', 'DTSTART:20230317T140509Z',
  // Near-misses: versions, addresses, numbers with units, hashes, positions in files.
  '1.2.3', 'v2.10.4', '192.168.1.10', '127.0.0.1:8080', '+1 555 123 4567', '(555) 123-4567', 'took 1730 ms',
  '1.5 GB', 'main.go:17:5', '9fceb02d0ae598e95dc970b74767f19372d61af8', 'build 20231', '16:9', '3/4',
  'Linux 5.15.0-76-generic', 'PT1H30M', 'elapsed 00:15:00.123', 'may 2024', 'I may be late on Sun',
];

// Whole lines as logs, mail, changelogs and tools print them.
export const LOG_LINES = [
  '2024-11-05T08:00:12.345Z worker-3 done in 12 ms',
  'Nov  5 08:00:00 host sshd[4242]: Accepted publickey for deploy from 10.0.0.7 port 51234',
  '{"ts":1730793600123,"level":"info","msg":"request served","id":42}',
  '10.0.0.9 - - [05/Nov/2024:08:00:00 +0000] "GET /x HTTP/1.1" 200 512',
  'plain text line 42 with nothing in it that reads as a time',
  '2023-06-01 09:15:00.123 CEST [1234] LOG:  database system is ready to accept connections',
  '[17-Mar-2023 14:05:09 UTC] PHP Warning:  Undefined variable $x in /srv/app/index.php on line 12',
  'Created: 11/5/2024 8:00 AM by alice',
  'On Fri, Mar 17, 2023 at 2:05 PM Alice Example <alice@example.com> wrote:',
  '## [2.3.1] - 2023-03-17',
  'a1b2c3d 2023-03-17 Fix the parser for long lines',
  '-rw-r--r-- 1 alice staff 4096 Mar 17 14:05 notes.txt',
  'alice    pts/0        10.0.0.7         Fri Mar 17 14:05   still logged in',
  'level=info ts=2024-11-05T08:00:00Z caller=main.go:42 msg="starting" version=1.2.3',
  'GET /api/v1/items?id=42 200 level=info msg="request served" user=alice latency_ms=12',
];
