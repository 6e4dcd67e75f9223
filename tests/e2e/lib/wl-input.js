// The Wayland rigs' pointer and keyboard: one wl-input helper (native/tests/helpers/wl_input.c) for a whole
// run, so its devices stay the same from a press to the release. Steps go in a line at a time, and each
// line is answered once the compositor has handled it.
//
//   const seat = startInput(env, 1280, 800);
//   await seat.input('move', 100, 200, 'down', 'move', 300, 200, 'up');
//   seat.stop();
import { spawn } from 'node:child_process';
import path from 'node:path';
import { ROOT } from './desktop.js';

export const INPUT_HELPER = path.join(ROOT, 'build', 'wl-input');

export function startInput(env, w, h) {
  const helper = spawn(INPUT_HELPER, ['--extent', `${w}x${h}`], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  helper.stdout.setEncoding('utf8');
  const answers = [];
  const waiting = [];
  let partial = '';
  helper.stdout.on('data', (d) => {
    partial += d;
    let i;
    while ((i = partial.indexOf('\n')) >= 0) {
      answers.push(partial.slice(0, i));
      partial = partial.slice(i + 1);
    }
    while (answers.length && waiting.length) waiting.shift()(answers.shift());
  });
  helper.on('exit', () => {
    for (const w of waiting.splice(0)) w('error: wl-input exited');
  });
  let queue = Promise.resolve();
  return {
    /** `move X Y`, `down`, `up`, `key COMBO`, `type TEXT`, `sleep MS`. */
    input(...steps) {
      const line = steps.map(String).join(' ');
      const done = queue.then(() => new Promise((resolve) => {
        waiting.push(resolve);
        helper.stdin.write(`${line}\n`);
      }));
      queue = done.catch(() => {});
      return done.then((answer) => {
        if (answer !== 'ok') throw new Error(`wl-input ${line}: ${answer}`);
      });
    },
    stop() {
      helper.kill('SIGKILL');
    },
  };
}
