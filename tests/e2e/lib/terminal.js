// A real terminal holding the text the end-to-end card tests select: xterm showing a few lines, with
// the pointer arithmetic to double-click a word or drag across a span of one line; and what the X
// server shows: window geometry and the pixels of a screen area.
//   const term = await openTerminal(desk, ['... 1730793600 ...']);
//   await term.doubleClick('1730793600');      // xterm takes PRIMARY at the release
//   await term.drag('2024-11-05T08:00:00Z');    // press on its first cell, release past its last
//   await waitPainted(desk, rect, (px) => px.share(isLight) > 0.5);
import { spawn, execFile } from 'node:child_process';

const BORDER = 2; // xterm's internal border, in pixels
const MULTI_CLICK_MS = 300; // above xterm's multi-click time
const TITLE = 'orlimo-e2e-terminal';

export async function xdo(desk, ...args) {
  const r = await desk.run('xdotool', args.map(String));
  if (r.code !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${r.stderr}`);
  return r.stdout.trim();
}

/** The window's absolute position and size, from xwininfo. */
export async function geometry(desk, id) {
  const out = (await desk.run('xwininfo', ['-id', id])).stdout;
  const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(out)?.[1]);
  return {
    x: num('Absolute upper-left X'),
    y: num('Absolute upper-left Y'),
    w: num('Width'),
    h: num('Height'),
    mapped: /Map State: IsViewable/.test(out),
  };
}

/**
 * Opens xterm at (x, y) showing `lines` (plain text, one row each) and waits until it is mapped and
 * has the keyboard focus. The terminal's shell waits on `cat`, so the window stays until the desktop
 * stops.
 */
export async function openTerminal(desk, lines, { cols = 92, rows = 14, x = 30, y = 40, font = 'DejaVu Sans Mono', size = 11 } = {}) {
  const script = `printf '%s\\n' ${lines.map((l) => `'${l.replaceAll("'", "'\\''")}'`).join(' ')}; exec cat`;
  const child = spawn(
    'xterm',
    ['-geometry', `${cols}x${rows}+${x}+${y}`, '-fa', font, '-fs', String(size), '-T', TITLE, '-bg', '#1f2329', '-fg', '#d5d9df',
      '+sb', '-b', String(BORDER), '-e', 'sh', '-c', script],
    { env: desk.env, detached: true, stdio: 'ignore' },
  );
  desk.children.push(child);
  const id = await desk.waitUntil(async () => (await desk.visibleWindows(`^${TITLE}$`))[0], 10000, 'the terminal window');
  await xdo(desk, 'windowactivate', '--sync', id);
  const g = await geometry(desk, id);
  const cellW = (g.w - 2 * BORDER) / cols;
  const cellH = (g.h - 2 * BORDER) / rows;

  // xterm counts a click that follows its last one within its multi-click time (250 ms) as part of
  // the same gesture: a double-click soon after another would become a triple-click, the whole line.
  // Gestures are spaced by at least that much; the space is user pacing, not a wait for anything.
  let lastGesture = 0;
  const spaced = async () => {
    const wait = lastGesture + MULTI_CLICK_MS - Date.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
  };
  const done = () => {
    lastGesture = Date.now();
  };

  const term = {
    id,
    lines,
    /** Screen point at the middle of the cell (row, col), 0-based. */
    cell(row, col) {
      return { x: Math.round(g.x + BORDER + (col + 0.5) * cellW), y: Math.round(g.y + BORDER + (row + 0.5) * cellH) };
    },
    /** Row and first column of `text` in the shown lines. */
    find(text) {
      const row = lines.findIndex((l) => l.includes(text));
      if (row < 0) throw new Error(`"${text}" is not on the terminal`);
      return { row, col: lines[row].indexOf(text) };
    },
    /** Double-clicks the middle of `word` (xterm selects the whole word). Returns the release point. */
    async doubleClick(word) {
      const { row, col } = term.find(word);
      const p = term.cell(row, col + Math.floor(word.length / 2));
      await spaced();
      await xdo(desk, 'mousemove', p.x, p.y, 'click', '--repeat', 2, '--delay', 80, 1);
      done();
      return p;
    },
    /**
     * Drags from the left edge of the first cell of `text` to the middle of the cell after it (xterm
     * leaves out the cell under the pointer; a space there is trimmed by the reader). Returns the
     * release point.
     */
    async drag(text) {
      const { row, col } = term.find(text);
      const a = term.cell(row, col);
      const b = term.cell(row, col + text.length);
      a.x -= Math.floor(cellW / 2) - 1;
      await spaced();
      await xdo(desk, 'mousemove', a.x, a.y, 'mousedown', 1, 'mousemove', b.x, b.y, 'mouseup', 1);
      done();
      return b;
    },
    /** Whether the terminal still has the keyboard focus. */
    async focused() {
      return (await xdo(desk, 'getwindowfocus')) === id;
    },
  };
  return term;
}

/** The pixels of a screen area as { w, h, at(x, y) → [r, g, b], share(pred) → fraction of pixels }. */
export function grab(desk, { x, y, w, h }) {
  return new Promise((resolve, reject) => {
    execFile(
      'import',
      ['-window', 'root', '-crop', `${w}x${h}+${x}+${y}`, '+repage', '-depth', '8', 'rgb:-'],
      { env: desk.env, encoding: 'buffer', maxBuffer: 64 << 20, timeout: 10000 },
      (err, out) => {
        if (err) return reject(err);
        const at = (px, py) => [...out.subarray((py * w + px) * 3, (py * w + px) * 3 + 3)];
        const share = (pred) => {
          let n = 0;
          for (let i = 0; i < out.length; i += 3) if (pred([out[i], out[i + 1], out[i + 2]])) n++;
          return n / (w * h);
        };
        resolve({ w, h, bytes: out, at, share });
      },
    );
  });
}

export const isLight = ([r, g, b]) => r > 235 && g > 235 && b > 235;

/**
 * Waits until an area shows what `ready` expects and two grabs in a row are the same: the window's
 * first frame is drawn and its entrance animation has ended. Resolves with the last grab.
 */
export async function waitPainted(desk, rect, ready, timeout = 10000) {
  let last = null;
  return desk.waitUntil(
    async () => {
      const px = await grab(desk, rect);
      const settled = last && ready(px) && px.bytes.equals(last.bytes);
      last = px;
      return settled ? px : null;
    },
    timeout,
    `the area ${rect.w}x${rect.h}+${rect.x}+${rect.y} to be painted`,
  );
}
