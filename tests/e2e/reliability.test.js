// The program under abuse: kills in the middle of settings writes, hostile messages on the command
// bridge, an X server that goes away, a restart while the crashed copy still holds the bus name, and a
// window shown and hidden as often as the card is.
import { test, describe, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, writeFile, mkdir, readdir } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { startDesktop, probe, commandLine, ROOT } from './lib/desktop.js';
import { processTree } from './lib/memory.js';
import { rng } from '../../pages/tools/rng.mjs';

let desk;
before(async () => {
  desk = await startDesktop();
});
afterEach(async () => {
  await desk.killApps();
});
after(async () => {
  await desk?.stop();
});

const killTree = (app, signal = 'SIGKILL') => {
  try {
    process.kill(-app.child.pid, signal);
  } catch {
    // already gone
  }
};


describe('kills during settings writes', () => {
  // Records of different sizes, so a torn write could not pass for another record.
  const record = (round, seq) => ({ round, seq, zone: 'Asia/Tokyo', extraZones: ['UTC'], pad: 'x'.repeat((seq * 37) % 3000) });
  const hammer = (round) => `if (PAGE === 'card') addEventListener('load', async () => {
    for (let seq = 1; ; seq++) await api.invoke('set_settings', { value: (${record})(${round}, seq) });
  });`;
  const stale = new Set(); // temporary files seen at a start while their writer was gone
  let home;

  test('50 kills at random moments: the file is always one of the records sent', async () => {
    const KILLS = 50;
    const next = rng(19);
    home = await desk.makeHome();
    const dir = path.dirname(home.settingsFile);
    await mkdir(dir, { recursive: true });
    await writeFile(home.settingsFile, JSON.stringify(record(0, 0)));
    let lost = 0;
    for (let round = 1; round <= KILLS; round++) {
      const webDir = await desk.webDir('spine', { 'scenario.js': hammer(round) });
      const app = desk.launch({ home, webDir });
      await app.waitFor(probe('loaded', 'card'), { timeout: 30000 });
      // The start-up has run: a temporary file of any other process is one left behind by a kill.
      const pid = app.child.pid;
      for (const f of await readdir(dir)) if (f !== 'settings.json' && !f.includes(`.${pid}.`)) stale.add(f);
      const writes = 1 + Math.floor(next() * 30);
      const answered = () => app.lines(commandLine('set_settings', 'card')).length;
      await desk.waitUntil(() => answered() >= writes, 30000, `${writes} settings writes`);
      await new Promise((r) => setTimeout(r, next() * 15)); // lands anywhere within the next writes
      killTree(app);
      await app.waitExit();
      const text = await readFile(home.settingsFile, 'utf8');
      let stored = null;
      try {
        stored = JSON.parse(text);
      } catch {
        // a torn file: stays null and fails the check below
      }
      // The write under way when the kill came may have landed, and the ones before it have.
      const ok =
        stored !== null &&
        (stored.round === round || stored.round === round - 1) &&
        isDeepStrictEqual(stored, record(stored.round, stored.seq)) &&
        (stored.round < round || stored.seq <= answered() + 1);
      if (!ok) lost++;
      assert.ok(ok, `round ${round}: settings.json is not a record sent: ${text.slice(0, 120)}`);
    }
    assert.equal(lost, 0);
  });

  test('no temporary file of a killed writer is left after the next start', async () => {
    assert.ok(home, 'the kills ran');
    const last = desk.launch({ home, webDir: await desk.webDir('spine') });
    await last.waitFor(probe('loaded', 'card'), { timeout: 30000 });
    for (const f of await readdir(path.dirname(home.settingsFile))) if (f !== 'settings.json') stale.add(f);
    assert.deepEqual([...stale], [], 'temporary files of killed writers are removed at the next start');
  });
});

describe('hostile messages on the command bridge', () => {
  // Each row runs in the popup page with `post` (the raw message handler) and `api`; after each the
  // process must still be running and answering.
  const BIG = 10 << 20;
  const HOSTILE = [
    ['a 10 MB command name', `await post('{"cmd":"' + 'x'.repeat(${BIG}) + '"}')`, /not found/],
    ['a 10 MB message that is not JSON', `await post('{' + 'y'.repeat(${BIG}))`, /malformed/],
    ['a 10 MB argument', `await api.invoke('open_popup', { view: 'z'.repeat(${BIG}) })`, null],
    // Put back small at once: the burst below reads the record a thousand times.
    ['10 MB in a settings record', `await api.invoke('set_settings', { value: { pad: 'p'.repeat(${BIG}) } }); await api.invoke('set_settings', { value: {} })`, null],
    ['100,000-deep nesting', `await post('{"cmd":"set_settings","args":{"value":' + '['.repeat(100000) + ']'.repeat(100000) + '}}')`, /deeper than 128/],
    ['129-deep nesting of objects', `await post('{"cmd":"set_settings","args":{"value":' + '{"a":'.repeat(127) + '1' + '}'.repeat(127) + '}}')`, /deeper than 128/],
    ['a cycle', `const a = {}; a.self = a; await api.invoke('set_settings', { value: a })`, /plain JSON object/],
    ['a function', `await api.invoke('set_settings', { value: () => 1 })`, /plain JSON object/],
    ['a BigInt', `await api.invoke('set_settings', { value: 10n })`, /plain JSON object/],
    ['a message that is a number', `await post(42)`, /malformed/],
    ['a message that is an object', `await post({ cmd: 'version' })`, /malformed/],
    ['a message that is null', `await post(null)`, /malformed/],
    ['a message that is an array', `await post([1, 2])`, /malformed/],
    ['arguments that are an array', `await post('{"cmd":"version","args":[1]}')`, /expected an object/],
    ['a command name that is an array', `await post('{"cmd":["version"]}')`, /malformed/],
    ['a number too large for a double', `await post('{"cmd":"set_settings","args":{"value":1e999}}')`, /malformed/],
    ['a lone surrogate in an argument', `await api.invoke('write_clipboard', { text: 'a\\ud800b' })`, /invalid args `text` for command `write_clipboard`: .*lone UTF-16 surrogate \(\\ud800\)/],
    ['a lone surrogate in a settings key', `await api.invoke('set_settings', { value: { ['\\udc01']: 1 } })`, /`value` for command `set_settings`.*lone/],
    ['a burst of 2,000 calls at once', `const all = []; for (let i = 0; i < 2000; i++) all.push(api.invoke(i % 2 ? 'version' : 'get_settings', {}));
      const got = await Promise.all(all); if (got.filter((v) => v === '0.1.2').length !== 1000) throw new Error('burst answers lost')`, null],
    ['a burst of 500 bad calls at once', `const all = []; for (let i = 0; i < 500; i++) all.push(post('{"cmd":' + i + '}').then(() => 'answered', () => 'refused'));
      if ((await Promise.all(all)).some((v) => v !== 'refused')) throw new Error('a bad call was answered')`, null],
  ];

  test('each hostile message is refused or answered, and the process answers the next call', async () => {
    const app = desk.launch({ home: await desk.makeHome(), webDir: await desk.webDir('spine') });
    for (const page of ['card', 'popup']) await app.waitFor(probe('loaded', page), { timeout: 30000 });
    for (const [name, body, refusal] of HOSTILE) {
      const r = await desk.evaluate(
        'popup',
        `const post = (m) => window.webkit.messageHandlers.orlimo.postMessage(m);
         try { ${body}; return 'ok'; } catch (e) { return 'refused: ' + String(e); }`,
        { timeout: 120000 },
      );
      assert.equal(r.ok, true, `${name}: ${r.error}`);
      if (refusal) assert.match(r.value, refusal, name);
      else assert.equal(r.value, 'ok', name);
      assert.equal(app.exit, undefined, `${name}: the process ended`);
      // Generous: a 10 MB argument is also traced, as one 10 MB line.
      const alive = await desk.call('card', 'version', {}, { timeout: 60000 }).catch((e) => ({ ok: false, value: `${name}: ${e.message}` }));
      assert.deepEqual([name, alive.ok, alive.value], [name, true, '0.1.2']);
    }
  });
});

describe('the X server going away', () => {
  test('one line on standard error and in the log, a non-zero status, and no web process left', async () => {
    // A desktop of its own: this test ends its X server.
    const own = await startDesktop({ compositor: false });
    try {
      const home = await own.makeHome();
      const app = own.launch({ home, webDir: await own.webDir('spine') });
      for (const page of ['card', 'popup', 'welcome']) await app.waitFor(probe('loaded', page), { timeout: 30000 });
      const helpers = (await processTree(app.child.pid)).filter((p) => p !== app.child.pid);
      assert.ok(helpers.length > 0, 'the web process runs');
      own.children[0].kill('SIGKILL'); // Xvfb, the first thing the desktop started
      const { code } = await app.waitExit(20000);
      assert.notEqual(code, 0);
      const lines = app.output.filter((l) => l.includes('display connection lost'));
      assert.equal(lines.length, 1, app.output.join('\n'));
      const log = await readFile(path.join(home.logDir, 'orlimo.log'), 'utf8');
      assert.match(log, /^\d+ start .*\n\d+ display connection lost \(:\d+\)\n$/);
      await own.waitUntil(() => helpers.every((p) => !existsSync(`/proc/${p}`)), 10000, 'the web processes to end');
    } finally {
      await own.stop();
    }
  });
});

describe('single instance after a crash', () => {
  test('a start while the crashed copy still holds the bus name waits for it and then runs', async () => {
    const webDir = await desk.webDir('spine');
    const old = desk.launch({ home: await desk.makeHome(), webDir });
    await old.waitFor(probe('loaded', 'card'), { timeout: 30000 });
    // Stopped, the old copy holds its name and answers nothing, as one being torn down does.
    process.kill(old.child.pid, 'SIGSTOP');
    const fresh = desk.launch({ home: await desk.makeHome(), webDir });
    await desk.waitUntil(() => fresh.output.some((l) => l.includes('previous instance does not answer')), 15000, 'the wait');
    killTree(old);
    await old.waitExit();
    await fresh.waitFor(probe('loaded', 'card'), { timeout: 30000 });
    assert.equal(fresh.exit, undefined);
    assert.equal((await desk.call('card', 'version')).value, '0.1.2');
  });
});

describe('a window shown and hidden over and over', () => {
  // GTK's accessibility root connects a handler to a toplevel at every showing and never lets it go;
  // the card is shown at every selection. build/show-hide counts the handlers left after 300 showings.
  test('keeps no handler per showing, where GTK alone keeps one each time', async (t) => {
    const helper = path.join(ROOT, 'build', 'show-hide');
    const held = async (...args) => {
      const r = await desk.run(helper, ['300', ...args]);
      assert.equal(r.code, 0, r.stderr);
      return Number(r.stdout.trim());
    };
    t.diagnostic(`without the hide hook: ${await held('--bare')} handlers after 300 showings`);
    assert.equal(await held(), 0);
  });
});
