// The main road's speed and memory with the real binary under Xvfb (prints figures, asserts nothing):
// - latency: from the release of the button that ends a double-click in xterm to the card window's
//   MapNotify, both seen by one X client of this bench (raw XInput 2 button events on the root window
//   and the window's structure events), median of 20, for the pill (trigger "button") and the card
//   (trigger "instant"). 40 ms of it is the watcher's fixed pause before it reads the selection.
// - memory: the PSS of the whole process tree (the app and its WebKit processes) after start, after the
//   first selection shown, after 500 and after 2,000, each selection a fresh timestamp shown as the full
//   card; beside it the tree's distinct resident pages (its PSS on a quiet machine), USS and RSS. The
//   last figure tells growth that goes on (a leak) from the web process's heap and compiled code filling
//   up to where its collector holds them.
import net from 'node:net';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { startDesktop, commandLine } from '../lib/desktop.js';
import { treePss, treeDistinctMb } from '../lib/memory.js';
import { openTerminal, xdo } from '../lib/terminal.js';

const RUNS = 20;
const CHECKPOINTS = [1, 500, 2000];
const SETTLE_MS = 3000; // memory settles after the last card's work

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/**
 * A minimal X11 protocol client on the display's local socket: it asks for raw button releases on the
 * root window and for the structure events of one window, and stamps every event as it arrives.
 */
async function xWatch(display) {
  const sock = net.connect(`/tmp/.X11-unix/X${display.replace(/^:/, '').split('.')[0]}`);
  await new Promise((resolve, reject) => sock.once('connect', resolve).once('error', reject));
  let buf = Buffer.alloc(0);
  let waiting = null;
  const replies = [];
  const events = [];
  let setup = null;

  const take = () => {
    for (;;) {
      if (!setup) {
        if (buf.length < 8) return;
        const len = 8 + buf.readUInt16LE(6) * 4;
        if (buf.length < len) return;
        setup = buf.subarray(0, len);
        buf = buf.subarray(len);
        waiting?.();
        continue;
      }
      if (buf.length < 32) return;
      const type = buf[0] & 0x7f;
      const len = type === 1 || type === 35 ? 32 + buf.readUInt32LE(4) * 4 : 32;
      if (buf.length < len) return;
      const msg = Buffer.from(buf.subarray(0, len));
      buf = buf.subarray(len);
      if (type === 0) throw new Error(`X error ${msg[1]} for request ${msg[10]}`);
      if (type === 1) {
        replies.push(msg);
        waiting?.();
      } else {
        events.push({ t: performance.now(), type, msg });
      }
    }
  };
  sock.on('data', (d) => {
    buf = Buffer.concat([buf, d]);
    take();
  });
  const next = (have) =>
    new Promise((resolve) => {
      waiting = () => have() && (waiting = null, resolve());
      waiting();
    });

  // Connection setup, little-endian, no authorisation (the test server has no access control).
  const hello = Buffer.alloc(12);
  hello.write('l', 0);
  hello.writeUInt16LE(11, 2);
  sock.write(hello);
  await next(() => setup);
  if (setup[0] !== 1) throw new Error('X connection refused');
  const vendorLen = setup.readUInt16LE(24);
  const formats = setup[29];
  const root = setup.readUInt32LE(40 + Math.ceil(vendorLen / 4) * 4 + formats * 8);

  const request = async (bytes) => {
    const n = replies.length;
    sock.write(bytes);
    await next(() => replies.length > n);
    return replies[n];
  };
  const req = (opcode, data, minor = 0) => {
    const b = Buffer.alloc(4 + data.length);
    b[0] = opcode;
    b[1] = minor;
    b.writeUInt16LE(b.length / 4, 2);
    data.copy(b, 4);
    return b;
  };

  // QueryExtension "XInputExtension" for its opcode, then XIQueryVersion 2.2 (needed before XI 2 events).
  const name = Buffer.from('XInputExtension');
  const q = Buffer.alloc(4 + Math.ceil(name.length / 4) * 4);
  q.writeUInt16LE(name.length, 0);
  name.copy(q, 4);
  const ext = await request(req(98, q));
  if (!ext[8]) throw new Error('no XInput extension');
  const xi = ext[9];
  const ver = Buffer.alloc(4);
  ver.writeUInt16LE(2, 0);
  ver.writeUInt16LE(2, 2);
  await request(req(xi, ver, 47));
  // XISelectEvents on the root: all master devices, raw button release (event type 16).
  const sel = Buffer.alloc(16);
  sel.writeUInt32LE(root, 0);
  sel.writeUInt16LE(1, 4);
  sel.writeUInt16LE(1, 8); // XIAllMasterDevices
  sel.writeUInt16LE(1, 10);
  sel.writeUInt32LE(1 << 16, 12);
  sock.write(req(xi, sel, 46));

  const RAW_RELEASE = 16;
  return {
    /** Structure events (map, unmap) of `window` from now on. */
    watchWindow(window) {
      const b = Buffer.alloc(12);
      b.writeUInt32LE(window, 0);
      b.writeUInt32LE(0x800, 4); // CWEventMask
      b.writeUInt32LE(1 << 17, 8); // StructureNotify
      sock.write(req(2, b));
    },
    mark: () => events.length,
    /** The next event of `type` on `window` (19 MapNotify, 18 UnmapNotify) after `since`. */
    async windowEvent(type, window, since, timeout = 10000) {
      const find = () => events.slice(since).find((e) => e.type === type && e.msg.readUInt32LE(4) === window);
      const end = Date.now() + timeout;
      while (!find()) {
        if (Date.now() > end) throw new Error(`no X event ${type} for window ${window}`);
        await pause(5);
      }
      return find();
    },
    /** Arrival times of raw button-1 releases after `since`. */
    releases(since) {
      return events
        .slice(since)
        .filter((e) => e.type === 35 && e.msg[1] === xi && e.msg.readUInt16LE(8) === RAW_RELEASE && e.msg.readUInt32LE(16) === 1)
        .map((e) => e.t);
    },
    close: () => sock.destroy(),
  };
}

async function start(desk, trigger) {
  const home = await desk.makeHome();
  start.home = home;
  await mkdir(path.dirname(home.settingsFile), { recursive: true });
  await writeFile(home.settingsFile, JSON.stringify({ zone: 'Europe/Berlin', trigger }));
  const app = desk.launch({ home, env: { TZ: 'UTC' } });
  await app.waitFor(commandLine('get_settings', 'card'), { timeout: 30000 });
  return app;
}

const desk = await startDesktop();
try {
  const term = await openTerminal(desk, ['2024-11-05 08:00:00 INFO  worker-3 job 8841 finished at 1730793600 (took 42 ms)']);
  const x = await xWatch(desk.display);
  const away = { x: 1180, y: 700 }; // bare desktop: a press there dismisses

  for (const [trigger, what] of [['button', 'pill'], ['instant', 'card']]) {
    const app = await start(desk, trigger);
    let window = null;
    const times = [];
    for (let i = 0; i <= RUNS; i++) {
      const since = x.mark();
      const at = app.mark();
      await term.doubleClick('1730793600');
      await app.waitFor(commandLine('place_card', 'card'), { since: at });
      if (!window) {
        // The first showing creates the window; it is a warm-up run and names the window to watch.
        const ids = await desk.visibleWindows('^Orlimo$');
        window = Number(ids[0]);
        x.watchWindow(window);
      } else {
        const mapped = await x.windowEvent(19, window, since);
        const released = x.releases(since).filter((t) => t <= mapped.t).at(-1);
        times.push(mapped.t - released);
      }
      const before = x.mark();
      await xdo(desk, 'mousemove', away.x, away.y, 'click', 1);
      if (i > 0) await x.windowEvent(18, window, before);
      else await app.waitFor(commandLine('hide_card', 'card'), { since: at });
    }
    const sorted = [...times].sort((a, b) => a - b);
    console.log(
      `button release → ${what} window mapped (trigger "${trigger}"): median ${median(times).toFixed(1)} ms, ` +
        `best ${sorted[0].toFixed(1)}, worst ${sorted.at(-1).toFixed(1)} (${RUNS} runs, 40 ms of it the read pause)`,
    );
    await app.kill();
  }

  // Memory: selections made on the bare desktop by a press, a fresh timestamp put on PRIMARY and the
  // release (which reads it; the press hides the card before), so no terminal gesture limits the pace.
  const app = await start(desk, 'instant');
  const pid = app.child.pid;
  const selectOne = async (n) => {
    const at = app.mark();
    await xdo(desk, 'mousemove', away.x, away.y, 'mousedown', 1);
    await desk.run('xsel', ['-p', '-i'], { input: String(1730793600 + n * 61), env: { HOME: start.home.dir } });
    await xdo(desk, 'mouseup', 1);
    await app.waitFor(commandLine('place_card', 'card'), { since: at });
  };
  // PSS moves with whatever else maps the same libraries; the distinct resident pages of the tree are
  // what its PSS would be on a quiet machine.
  const figures = async (label) => {
    await pause(SETTLE_MS);
    const { mb, rssMb, ussMb } = await treePss(pid);
    const distinct = await treeDistinctMb(pid);
    return { label, mb, rssMb, ussMb, distinct };
  };
  const rows = [await figures('start')];
  let n = 0;
  for (const upTo of CHECKPOINTS) {
    for (; n < upTo; n++) await selectOne(n);
    rows.push(await figures(`${upTo} selection${upTo > 1 ? 's' : ''}`));
  }
  console.log('process tree memory (MB)     PSS   distinct pages   USS     RSS');
  for (const r of rows) {
    const d = r.distinct === null ? '   (not root)' : r.distinct.toFixed(1).padStart(13);
    console.log(`  after ${r.label.padEnd(16)} ${r.mb.toFixed(1).padStart(7)} ${d} ${r.ussMb.toFixed(1).padStart(7)} ${r.rssMb.toFixed(1).padStart(7)}`);
  }
  await app.kill();
  x.close();
} finally {
  await desk.stop();
}
