// `orlimo convert` beside `date -d @1730793600`: whole processes, median of 20 runs each; where a run's
// time goes (ORLIMO_TRACE's steps); and the filter's lines per second on 100,000 lines of mixed log text,
// beside `date -f` on as many ISO 8601 lines.
import { spawnSync } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
// ORLIMO_BINARY: another build to measure, for a before-and-after.
const BINARY = process.env.ORLIMO_BINARY || path.join(ROOT, 'build', 'orlimo');
const RUNS = 20;
const LINES = 100_000;

const home = await mkdtemp(path.join(os.tmpdir(), 'orlimo-bench-cli-'));
const env = { PATH: process.env.PATH, HOME: home, XDG_CONFIG_HOME: path.join(home, 'config'), TZ: 'UTC', LANG: 'C.UTF-8' };

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(1)} ms`;

function timed(cmd, args, opts = {}) {
  const start = process.hrtime.bigint();
  const r = spawnSync(cmd, args, { env, encoding: 'utf8', maxBuffer: 1 << 28, ...opts });
  const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
  if (r.status !== 0) throw new Error(`${cmd} ${args.join(' ')} failed: ${r.stderr}`);
  return { elapsed, r };
}

// One run of a command as a terminal's shell runs it: bash forks, the command runs with its output
// thrown away (standard error to `errFile`, when given), and bash reads the clock ($EPOCHREALTIME, in
// microseconds) on each side; then `times` gives the command's CPU time (user and system): on a shared
// machine the wall time mostly says how long the process waited for a core. Node's own spawnSync, a fork
// of this far larger process, added 2–5 ms to every run it timed here, `date -d`'s as much as orlimo's.
function shellRun(cmd, args, opts = {}, stdin = '/dev/null', errFile = '/dev/null') {
  const script = 's=$EPOCHREALTIME; "$@" <"$STDIN" >/dev/null 2>"$ERR"; st=$?; e=$EPOCHREALTIME; echo "$s $e $st"; times';
  const r = spawnSync('bash', ['-c', script, 'bash', cmd, ...args],
    { encoding: 'utf8', ...opts, env: { ...(opts.env ?? env), STDIN: stdin, ERR: errFile } });
  const [clock, , children] = r.stdout.trim().split('\n');
  const [start, end, status] = clock.split(' ');
  if (status !== '0') throw new Error(`${cmd} ${args.join(' ')} failed (${status})`);
  const [user, sys] = children.split(' ').map((t) => {
    const [, m, sec] = /^(\d+)m([\d.]+)s$/.exec(t);
    return Number(m) * 60 + Number(sec);
  });
  return { wall: (Number(end) - Number(start)) * 1000, cpu: (user + sys) * 1000 };
}

try {
  console.log(`whole process, as a shell times it, median of ${RUNS} runs (this machine's load counts too: ` +
    `${os.loadavg()[0].toFixed(1)}); "from Node": the same timed around Node's spawnSync`);
  // The computer's zone matters: outside UTC the card names the zone, which once loaded ICU's zone names
  // (New York's still would, were the names not built into the zone data).
  const berlin = { env: { ...env, TZ: 'Europe/Berlin' } };
  const newYork = { env: { ...env, TZ: 'America/New_York' } };
  const cases = [
    ['date -d @1730793600', 'date', ['-d', '@1730793600']],
    ['orlimo --version', BINARY, ['--version']],
    ['orlimo convert 1730793600', BINARY, ['convert', '1730793600']],
    ['  in Europe/Berlin', BINARY, ['convert', '1730793600'], berlin],
    ['  in America/New_York', BINARY, ['convert', '1730793600'], newYork],
    ['orlimo convert <a log line>', BINARY, ['convert', '[17-Mar-2023 14:05:09 UTC] PHP Warning: x']],
  ];
  // Round by round, so a busy spell of the machine falls on every case alike.
  const times = cases.map(() => []);
  const cpus = cases.map(() => []);
  const fromNode = cases.map(() => []);
  for (let i = 0; i < RUNS; i++) {
    cases.forEach(([, cmd, args, opts], k) => {
      const { wall, cpu } = shellRun(cmd, args, opts);
      times[k].push(wall);
      cpus[k].push(cpu);
      fromNode[k].push(timed(cmd, args, opts).elapsed);
    });
  }
  cases.forEach(([label, cmd], k) => {
    console.log(`  ${label.padEnd(28)} ${ms(median(times[k]))}  (fastest ${ms(Math.min(...times[k]))}; ` +
      `CPU ${ms(median(cpus[k]))}; from Node ${ms(median(fromNode[k]))})` +
      (cmd === BINARY && label !== 'orlimo --version' ? ' (goal ≤ 40 ms)' : ''));
  });

  // The steps of a run, in ms since the program was loaded; before that, the process start and the
  // loading of the program and its libraries (JavaScriptCore, ICU, GLib).
  const steps = { main: [], settings: [], engine: [], answered: [], whole: [] };
  const traceFile = path.join(home, 'trace.txt');
  for (let i = 0; i < RUNS; i++) {
    const { wall } = shellRun(BINARY, ['convert', '1730793600'], { env: { ...env, ORLIMO_TRACE: '1' } }, '/dev/null', traceFile);
    steps.whole.push(wall);
    for (const line of (await readFile(traceFile, 'utf8')).trim().split('\n')) {
      const { t, step } = JSON.parse(line);
      steps[step].push(t);
    }
  }
  const at = Object.fromEntries(Object.entries(steps).map(([k, v]) => [k, median(v)]));
  console.log('where orlimo convert 1730793600 spends its time (medians)');
  console.log(`  start the process, load the program and its libraries, exit  ${ms(at.whole - at.answered)}`);
  console.log(`  read settings.json, find the engine bundle                 ${ms(at.settings - at.main)}`);
  console.log(`  start JavaScriptCore, run the bundle, make the converter     ${ms(at.engine - at.settings)}`);
  console.log(`  read the text and write the card                           ${ms(at.answered - at.engine)}`);

  // Mixed log text: syslog, JSON with epoch milliseconds, web server logs, ISO times, and lines with none.
  const KINDS = [
    (i) => `Nov  5 08:${String(i % 60).padStart(2, '0')}:00 host sshd[${i}]: Accepted publickey for deploy`,
    (i) => `{"ts":${1730793600000 + i},"level":"info","msg":"request served","id":${i}}`,
    (i) => `10.0.0.${i % 255} - - [05/Nov/2024:08:00:${String(i % 60).padStart(2, '0')} +0000] "GET /x HTTP/1.1" 200 512`,
    (i) => `2024-11-05T08:00:${String(i % 60).padStart(2, '0')}.${String(i % 1000).padStart(3, '0')}Z worker-${i % 8} done`,
    (i) => `plain text line ${i} with nothing in it that reads as a time`,
  ];
  const input = Array.from({ length: LINES }, (_, i) => KINDS[i % KINDS.length](i)).join('\n') + '\n';
  const mixedFile = path.join(home, 'mixed.txt');
  await writeFile(mixedFile, input);
  // One answer line for each line read, checked once, outside the timed runs.
  const answered = timed(BINARY, ['convert'], { input }).r.stdout.split('\n').length - 1;
  if (answered !== LINES) throw new Error(`the filter wrote ${answered} lines for ${LINES}`);
  // A filter over a file as a shell runs it, the best of three: a run that shared the machine with a
  // build says little about the filter.
  const bestOf3 = (cmd, args, stdin) => {
    const runs = Array.from({ length: 3 }, () => shellRun(cmd, args, {}, stdin));
    return { wall: Math.min(...runs.map((r) => r.wall)), cpu: Math.min(...runs.map((r) => r.cpu)) };
  };
  const filter = bestOf3(BINARY, ['convert'], mixedFile);
  const rate = (t) => Math.round(LINES / (t / 1000)).toLocaleString('en');
  console.log(`filter: ${LINES.toLocaleString('en')} lines of mixed log text in ${ms(filter.wall)} (best of 3, ` +
    `as a shell times it): ${rate(filter.wall)} lines/s; by CPU time ${ms(filter.cpu)}: ${rate(filter.cpu)} ` +
    'lines/s (goal ≥ 100,000)');

  // Its peer: GNU date reading ISO 8601 lines from a file, one answer per line.
  const iso = Array.from({ length: LINES }, (_, i) => `2024-11-05T08:00:${String(i % 60).padStart(2, '0')}Z`).join('\n') + '\n';
  const isoFile = path.join(home, 'iso.txt');
  await writeFile(isoFile, iso);
  const peer = bestOf3('date', ['-f', isoFile], '/dev/null');
  console.log(`  date -f: ${LINES.toLocaleString('en')} ISO 8601 lines in ${ms(peer.wall)}: ` +
    `${rate(peer.wall)} lines/s; by CPU time ${ms(peer.cpu)}: ${rate(peer.cpu)} lines/s`);
} finally {
  await rm(home, { recursive: true, force: true });
}
