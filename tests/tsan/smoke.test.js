// The whole app under ThreadSanitizer (`make tsan` points ORLIMO_TEST_BINARY at its build): start, a
// selection read by the watcher thread, a settings change from a page (its save on the writer thread, its
// stamp and sync on the sync worker) while signed in to the stand-in service, a sync on a command thread,
// and quit. Any report the sanitizer writes fails the test. With the ordinary build it runs the same steps.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readdir, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startDesktop, ROOT } from '../e2e/lib/desktop.js';
import { startAccountService } from '../../tools/account-service/service.mjs';
import { accountHome, launchAgainst, answer } from '../e2e/lib/account.js';
import { select, xdo, isSelection } from '../e2e/lib/selection.js';

const LONG = { timeout: 120000 };
let desk;
let svc;
after(async () => {
  await desk?.stop();
  await svc?.stop();
});

test('start, a selection, a settings change, a sync and quit: no ThreadSanitizer report', LONG, async () => {
  desk = await startDesktop({ compositor: false });
  svc = await startAccountService({ signIn: 'approve', user: { name: 'Tess', email: 'tess@example.com' } });
  const reports = await mkdtemp(path.join(tmpdir(), 'orlimo-tsan-'));
  const home = await accountHome(desk, { zone: 'auto' });
  await home.followLinks(true);
  const app = await launchAgainst(desk, home, svc.url, {
    TSAN_OPTIONS: `log_path=${path.join(reports, 'report')} suppressions=${path.join(ROOT, 'tools', 'tsan.supp')}`,
  });

  assert.deepEqual(answer(await desk.call('popup', 'sign_in', {}, LONG)), { ok: true, value: null });
  const since = app.mark();
  await xdo(desk, 'mousemove', 600, 400, 'mousedown', 1);
  await select(desk, '1730793600');
  await xdo(desk, 'mouseup', 1);
  await app.waitFor(isSelection, { since, timeout: 30000 });
  assert.equal((await desk.call('card', 'set_settings', { value: { zone: 'Asia/Tokyo' } })).ok, true);
  // The change's own delayed sync pushes it.
  await desk.waitUntil(async () => (await svc.control.users())[0]?.settings?.zone === 'Asia/Tokyo', 30000, 'the push');
  assert.equal((await desk.call('popup', 'account_sync', {}, LONG)).ok, true);
  desk.call('card', 'quit', {}, { timeout: 5000 }).catch(() => {});
  const { code } = await app.waitExit(60000);

  const found = await readdir(reports);
  const texts = await Promise.all(found.map((f) => readFile(path.join(reports, f), 'utf8')));
  assert.deepEqual(texts, [], 'ThreadSanitizer reports');
  assert.equal(code, 0);
});
