// `orlimo convert` and the command line, run as a user runs them: build/orlimo as a process, with no
// display, a session bus address that leads nowhere, a throw-away home and a fixed clock. The engine's
// own answers (the node engine on the same texts) are the reference for --json.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { closeSync, openSync } from 'node:fs';
import { mkdtemp, mkdir, readFile, rm, stat, writeFile, readdir } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { parse } from '../../pages/src/engine/parse.js';
import { copyRows, inZone } from '../../pages/src/engine/format.js';
import { cleanSettings, parseOptions, resolveZone } from '../../pages/src/ui/settings-model.js';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const BINARY = path.join(ROOT, 'build', 'orlimo');
const NOW = Date.UTC(2024, 10, 5, 12); // 2024-11-05T12:00:00Z
// The computer's zone for every run (and for the node engine here: the Makefile sets the same TZ).
const TZ = 'Europe/Berlin';
const SETTINGS = { zone: 'America/New_York', extraZones: ['UTC', 'Asia/Tokyo'], hour12: true };

let home;
let configDir;
let settingsFile;

/** Environment of a run: nothing of this session's display or bus, only what is given. */
function envFor(extra = {}) {
  return {
    PATH: process.env.PATH,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(home, 'no-bus')}`,
    TZ,
    LANG: 'C.UTF-8',
    ORLIMO_NOW: String(NOW),
    ...extra,
  };
}

function run(args, { input, env } = {}) {
  const r = spawnSync(BINARY, args, { env: envFor(env), input, encoding: 'utf8', timeout: 30_000 });
  if (r.error) throw r.error;
  return r;
}

before(async () => {
  home = await mkdtemp(path.join(os.tmpdir(), 'orlimo-cli-'));
  configDir = path.join(home, 'config', 'com.fenwyck.Orlimo');
  settingsFile = path.join(configDir, 'settings.json');
  await mkdir(configDir, { recursive: true });
  await writeFile(settingsFile, JSON.stringify(SETTINGS, null, 2));
});
after(() => home && rm(home, { recursive: true, force: true }));

describe('the command line', () => {
  test('--version and --help answer at once, without a display or a bus', () => {
    const version = run(['--version']);
    assert.equal(version.status, 0, version.stderr);
    assert.equal(version.stdout, 'Orlimo 0.1.2\n');
    const help = run(['--help']);
    assert.equal(help.status, 0);
    for (const word of ['--help', '--version', 'convert']) assert.ok(help.stdout.includes(word), word);
    const convertHelp = run(['convert', '--help']);
    assert.equal(convertHelp.status, 0);
    for (const word of ['--zone', '--unit', '--dmy', '--mdy', '--json']) assert.ok(convertHelp.stdout.includes(word), word);
  });

  test('usage errors name what was wrong on stderr and exit 2; a text with no time exits 1', () => {
    const CASES = [
      [['--bogus'], 2, "unknown option '--bogus'"],
      [['frobnicate'], 2, "unknown command 'frobnicate'"],
      [['convert', '--zone'], 2, "option '--zone' needs a value"],
      [['convert', '--zone', 'Mars/Olympus_Mons', '1730793600'], 2, "unknown time zone 'Mars/Olympus_Mons'"],
      [['convert', '--unit', 'sec', '1730793600'], 2, "unknown unit 'sec'"],
      [['convert', '--frob', '1730793600'], 2, "unknown option '--frob'"],
      [['convert', '--dmy', '--mdy', '05/11/2024'], 2, "'--dmy' and '--mdy'"],
      [['convert', 'hello', 'world'], 1, "'hello world' is not a time we recognise"],
    ];
    for (const [args, status, message] of CASES) {
      const r = run(args);
      assert.equal(r.status, status, `${args.join(' ')}: ${r.stderr}`);
      assert.ok(r.stderr.includes(message), `${args.join(' ')}: ${r.stderr}`);
      assert.equal(r.stdout, '', args.join(' '));
    }
  });

  test('output that cannot be written fails the command, whatever it was', () => {
    const full = openSync('/dev/full', 'w');
    try {
      for (const args of [['--version'], ['--help'], ['convert', '1730793600']]) {
        const r = spawnSync(BINARY, args, { env: envFor(), stdio: ['ignore', full, 'pipe'], timeout: 30_000 });
        assert.equal(r.status, 70, `${args.join(' ')}: ${r.stderr}`);
      }
    } finally {
      closeSync(full);
    }
  });
});

describe('orlimo convert TEXT', () => {
  test('shows the card: kind line, readings, the time in the default zone, further zones, copy rows', () => {
    const r = run(['convert', '1730793600']);
    assert.equal(r.status, 0, r.stderr);
    assert.equal(
      r.stdout,
      [
        '1730793600',
        'Unix seconds · 10 digits',
        'Read as: [s] ms µs ns',
        '',
        'Tuesday, November 5, 2024',
        '3:00:00 AM  New York EST · 4 hours ago',
        '',
        'UTC                     8:00:00 AM  UTC',
        'Tokyo                   5:00:00 PM  UTC+9',
        'Berlin (this computer)  9:00:00 AM  UTC+1',
        '',
        'Unix seconds     1730793600',
        'Milliseconds     1730793600000',
        'Microseconds     1730793600000000',
        'Nanoseconds      1730793600000000000',
        'ISO 8601 UTC     2024-11-05T08:00:00Z',
        'ISO 8601 -05:00  2024-11-05T03:00:00-05:00',
        'RFC 2822         Tue, 05 Nov 2024 03:00:00 -0500',
        'SQL datetime     2024-11-05 03:00:00',
        '',
      ].join('\n'),
    );
  });

  test('in the zone UTC the copy rows hold "ISO 8601 UTC" once; the JSON keeps every row by id', () => {
    const r = run(['convert', '--zone', 'UTC', '1730793600']);
    assert.equal(r.status, 0, r.stderr);
    const rows = r.stdout.split('\n\n').at(-1).trimEnd().split('\n');
    assert.deepEqual(rows.map((line) => line.split(/\s{2,}/)[0]),
      ['Unix seconds', 'Milliseconds', 'Microseconds', 'Nanoseconds', 'ISO 8601 UTC', 'RFC 2822', 'SQL datetime']);
    const answer = JSON.parse(run(['convert', '--zone', 'UTC', '--json', '1730793600']).stdout);
    assert.equal(answer.rows.iso, answer.rows['iso-utc']);
  });

  test('each kind of text gives the card its own lines and notes, and the options lay over the settings', () => {
    // [arguments after "convert", lines the output must hold]
    const CASES = [
      [['1730793600123'], ['Unix milliseconds · 13 digits', 'Read as: s [ms] µs ns', 'Milliseconds     1730793600123']],
      [['1730793600123456'], ['Unix microseconds · 16 digits', '3:00:00.123456 AM  New York EST · 4 hours ago']],
      [['1730793600123456789'], ['Unix nanoseconds · 19 digits', 'Nanoseconds      1730793600123456789']],
      [['--unit', 'ms', '1730793600'], ['Unix milliseconds', 'Read as: s [ms] µs ns', 'Tuesday, January 20, 1970']],
      [['2024-11-05T08:00:00.123Z'], ['ISO 8601 · UTC', '3:00:00.123 AM  New York EST · 4 hours ago']],
      [['Tue, 05 Nov 2024 08:00:00 GMT'], ['RFC 2822 · GMT', 'RFC 2822         Tue, 05 Nov 2024 03:00:00 -0500']],
      // Words are joined with single spaces into one selection, read in the default zone.
      [['2024-11-05', '16:00:00'], ['ISO 8601 · no time zone', 'No time zone in the text — read as New York']],
      [['05/11/2024'], ['Read as: [MM/DD] DD/MM', 'Saturday, May 11, 2024', '! Could be DD/MM/YYYY too — switch above']],
      [['--dmy', '05/11/2024'], ['Read as: MM/DD [DD/MM]', 'Tuesday, November 5, 2024', '! Could be MM/DD/YYYY too — switch above']],
      [['Nov 5, 2024 08:00 CST'], ['Month Day Year · CST', '! CST is ambiguous — read as US Central Standard Time (-06:00)']],
      [['Nov 5 08:00:00'], ['Syslog · no time zone', '! No year in the text — assumed 2024']],
      [
        ['level=info ts=1730793600 next=1730793700 last=1730793800'],
        ['1730793600', 'Found in selection · Unix seconds · 10 digits', '! 2 more times in the selection — select just one to see it'],
      ],
      // --zone (an alias here) moves both the zone that text without one is read in and the zone shown.
      [['--zone', 'Asia/Calcutta', '2024-11-05 16:00'], ['No time zone in the text — read as Kolkata', '4:00:00 PM  Kolkata UTC+5:30 · 1 hour ago']],
      // A negative number is text, not an option; a further zone on another day shows its date.
      [['-86400'], ['Tuesday, December 30, 1969', 'UTC                     Dec 31 12:00:00 AM  UTC']],
    ];
    for (const [args, want] of CASES) {
      const r = run(['convert', ...args]);
      assert.equal(r.status, 0, `${args.join(' ')}: ${r.stderr}`);
      const lines = r.stdout.split('\n');
      for (const line of want) assert.ok(lines.includes(line), `${args.join(' ')}: no line ${JSON.stringify(line)} in\n${r.stdout}`);
    }
  });
});

test('the computer\'s zone is the system\'s, also one newer than the engine\'s ICU', () => {
  // America/Ciudad_Juarez (2022) is unknown to the ICU that JavaScriptCore carries, which would read it as UTC.
  const r = run(['convert', '--zone', 'auto', '2024-11-05 08:00:00'], { env: { TZ: 'America/Ciudad_Juarez' } });
  assert.equal(r.status, 0, r.stderr);
  assert.match(r.stdout, /read as Ciudad Juarez/);
  assert.match(r.stdout, /Unix seconds\s+1730818800\n/);
});

describe('orlimo convert as a filter', () => {
  test('answers one line per input line: the ISO 8601 time in the default zone, or an empty line', () => {
    const input = [
      'Nov  5 08:00:00 host sshd[42]: Accepted publickey', // syslog, read in the default zone
      'no time on this line',
      '{"ts":1730793600123,"msg":"ok"}',
      '',
      '127.0.0.1 - - [05/Nov/2024:08:00:00 +0000] "GET / HTTP/1.1" 200',
      'x'.repeat(3000), // beyond what the engine reads
      '2024-11-05T08:00:00Z', // the last line has no newline
    ].join('\n');
    const r = run(['convert'], { input });
    assert.equal(r.status, 0, r.stderr);
    assert.equal(
      r.stdout,
      ['2024-11-05T08:00:00-05:00', '', '2024-11-05T03:00:00.123-05:00', '', '2024-11-05T03:00:00-05:00', '', '2024-11-05T03:00:00-05:00', ''].join('\n'),
    );
  });

  test('streams: each line is answered before the next one is written', async () => {
    const child = spawn(BINARY, ['convert', '--zone', 'UTC'], { env: envFor(), stdio: ['pipe', 'pipe', 'pipe'] });
    // 'close', not 'exit': the output may still be on its way when the process has exited.
    const exited = new Promise((resolve) => child.on('close', resolve));
    let out = '';
    let waiting = null; // { n, resolve } while a test step waits for its line
    child.stdout.on('data', (d) => {
      out += d;
      if (waiting && out.split('\n').length > waiting.n) waiting.resolve();
    });
    const waitForLines = (n) =>
      new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`no line ${n} within 20 s; got ${JSON.stringify(out)}`)), 20_000);
        waiting = {
          n,
          resolve: () => {
            clearTimeout(timer);
            waiting = null;
            resolve();
          },
        };
        if (out.split('\n').length > n) waiting.resolve();
      });
    try {
      child.stdin.write('1730793600\n');
      await waitForLines(1);
      child.stdin.write('nothing here\n');
      await waitForLines(2);
      child.stdin.end('2024-11-05 08:00\n');
      assert.equal(await exited, 0);
      assert.equal(out, '2024-11-05T08:00:00Z\n\n2024-11-05T08:00:00Z\n');
    } finally {
      child.kill();
    }
  });
});

describe('orlimo convert --json', () => {
  // Texts of every kind the engine reads, and some it does not.
  const TEXTS = [
    '1730793600', '1730793600123', '1730793600123456', '1730793600123456789', '-86400', '１７３０７９３６００',
    '2024-11-05T08:00:00.123Z', '2024-11-05 16:00:00', '2024-11-05', '20241105T080000Z',
    'Tue Nov 5 08:00:00 UTC 2024', 'Tue, 05 Nov 2024 08:00:00 GMT', '05/Nov/2024:08:00:00 +0000',
    'Tue Nov 05 2024 08:00:00 GMT+0000 (Coordinated Universal Time)', 'Nov 5, 2024 4:00 PM', 'Nov 5 08:00:00',
    '05/11/2024', '13/11/2024', '05-Nov-24', '2024年11月5日 16:00', 'time=2024-11-05T08:00:00.123Z level=info',
    'a 1730793600 b 1730793700', 'Nov 5, 2024 08:00 CST', '2024-03-10 02:30:00', '2024-11-03 01:30:00',
    '507f1f77bcf86cd799439011', '01ARZ3NDEKTSV4RRFFQ69G5FAV', 'now', 'hello', 'id 17307936001 ok',
  ];

  /** What the node engine answers for a text with the settings file and the options laid over it. */
  function reference(text, overrides) {
    const s = cleanSettings({ ...cleanSettings(SETTINGS), ...overrides });
    const zone = resolveZone(s);
    const r = parse(text, { ...parseOptions(s), now: NOW });
    if (r === null) return null;
    const c = r.candidates[r.primary];
    const rows = Object.fromEntries(copyRows(c.ns, inZone(c.ns, zone, { hour12: s.hour12 })).map((x) => [x.id, x.value]));
    return { ...r, candidates: r.candidates.map((k) => ({ ...k, ns: String(k.ns) })), zone, rows };
  }

  test('agrees with the node engine on every text, for the settings and for each option', () => {
    const OPTION_SETS = [
      [[], {}],
      [['--zone', 'Asia/Calcutta'], { zone: 'Asia/Kolkata' }],
      [['--zone', 'auto', '--unit', 'ms', '--dmy'], { zone: 'auto', numberUnit: 'ms', dateOrder: 'DMY' }],
      [['--unit', 'ns', '--mdy'], { numberUnit: 'ns', dateOrder: 'MDY' }],
    ];
    for (const [args, overrides] of OPTION_SETS) {
      const r = run(['convert', '--json', ...args], { input: TEXTS.join('\n') + '\n' });
      assert.equal(r.status, 0, r.stderr);
      const lines = r.stdout.split('\n');
      assert.equal(lines.pop(), '');
      assert.equal(lines.length, TEXTS.length, args.join(' '));
      TEXTS.forEach((text, i) => assert.deepEqual(JSON.parse(lines[i]), reference(text, overrides), `${args.join(' ')} ${text}`));
    }
  });

  // The card gets each maximal ill-formed part of a selection as one U+FFFD; the same bytes read the same here.
  test('invalid UTF-8 is repaired as on its way to the card', () => {
    const input = Buffer.concat([
      Buffer.from([0xe2, 0x82]), Buffer.from(' 1730793600\n'),
      Buffer.from([0xf0, 0x9f, 0x98, 0xc0, 0xaf]), Buffer.from(' 1730793600\n'),
    ]);
    const r = run(['convert', '--json'], { input });
    assert.equal(r.status, 0, r.stderr);
    const texts = r.stdout.trim().split('\n').map((line) => JSON.parse(line).text);
    assert.deepEqual(texts, ['\uFFFD 1730793600', '\uFFFD\uFFFD\uFFFD 1730793600']);
  });

  test('with TEXT: one object, ns as decimal strings, the copy rows by id', () => {
    const r = run(['convert', '--json', 'log', 'at', '1730793600123456', 'and', '1730793700']);
    assert.equal(r.status, 0, r.stderr);
    const answer = JSON.parse(r.stdout);
    assert.deepEqual(Object.keys(answer), ['text', 'candidates', 'primary', 'found', 'more', 'zone', 'rows']);
    assert.equal(answer.found, '1730793600123456');
    assert.equal(answer.more, 1);
    assert.equal(answer.candidates[answer.primary].ns, '1730793600123456000');
    assert.deepEqual(Object.keys(answer.rows), ['s', 'ms', 'us', 'ns', 'iso-utc', 'iso', 'rfc2822', 'sql']);
    assert.equal(answer.rows.iso, '2024-11-05T03:00:00.123456-05:00');
    const none = run(['convert', '--json', 'hello']);
    assert.equal(none.status, 1);
    assert.equal(none.stdout, '');
  });
});

describe('settings', () => {
  test('are followed (zone, further zones, clock, unit, date order) and never written', async () => {
    const before = await stat(settingsFile);
    const text = await readFile(settingsFile, 'utf8');
    await writeFile(settingsFile, JSON.stringify({ zone: 'Asia/Tokyo', extraZones: [], hour12: false, numberUnit: 'ms', dateOrder: 'DMY' }));
    try {
      const r = run(['convert', '05/11/2024 10:00']);
      assert.equal(r.status, 0, r.stderr);
      assert.ok(r.stdout.includes('Tuesday, November 5, 2024\n10:00:00  Tokyo UTC+9'), r.stdout);
      // Only the computer's zone is further: the settings list none.
      assert.ok(r.stdout.includes('\nBerlin (this computer)  02:00:00  UTC+1\n\n'), r.stdout);
      const unit = run(['convert', '1730793600']);
      assert.ok(unit.stdout.includes('\nRead as: s [ms] µs ns\n'), unit.stdout);
      assert.deepEqual(await readdir(configDir), ['settings.json']);
    } finally {
      await writeFile(settingsFile, text);
    }
    assert.ok((await stat(settingsFile)).mtimeMs >= before.mtimeMs);

    // With no settings file the defaults apply, and none is created.
    const bare = await mkdtemp(path.join(os.tmpdir(), 'orlimo-cli-bare-'));
    try {
      const r = run(['convert', '1730793600'], { env: { HOME: bare, XDG_CONFIG_HOME: path.join(bare, 'config') } });
      assert.equal(r.status, 0, r.stderr);
      assert.ok(r.stdout.includes('\n09:00:00  Berlin UTC+1 · 4 hours ago\n'), r.stdout);
      assert.deepEqual(await readdir(bare), []);
    } finally {
      await rm(bare, { recursive: true, force: true });
    }
  });
});
