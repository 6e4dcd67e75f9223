// Settings follow the account: the real binary syncs its settings with the stand-in account service
// after sign-in, after each change, on demand and in the background, without losing a change.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, writeFile, readdir } from 'node:fs/promises';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDesktop, eventLine } from './lib/desktop.js';
import { startAccountService } from '../../tools/account-service/service.mjs';
import { accountHome, launchAgainst, accountText, waitAccountEverywhere, assertNoSecrets, signInSecrets, answer, PAGES } from './lib/account.js';

const ALICE = { name: 'Alice Example', email: 'alice@example.com' };
const LONG = { timeout: 60000 };

let desk;
const services = [];
before(async () => {
  desk = await startDesktop({ compositor: false });
});
afterEach(async () => {
  await desk.killApps();
  await Promise.all(services.splice(0).map((s) => s.stop()));
});
after(async () => {
  await desk?.stop();
});

async function service() {
  const svc = await startAccountService({ signIn: 'approve', user: ALICE });
  services.push(svc);
  return svc;
}

const record = async (home) => JSON.parse(await accountText(home));
const settingsFile = async (home) => JSON.parse(await readFile(home.settingsFile, 'utf8'));
/** The stand-in's requests of the sync calls after the `since`-th one, as [call, body or null]. */
async function syncCalls(svc, since = 0) {
  const all = (await svc.control.requests()).slice(since).filter((r) => r.call === 'fetch' || r.call === 'push');
  return all.map((r) => [r.call, r.body ? JSON.parse(r.body) : null, r]);
}
const requestCount = async (svc) => (await svc.control.requests()).length;

/** Signs in through the test browser; resolves when sign_in has answered (its first sync done). */
async function signIn(home) {
  await home.followLinks(true);
  const r = await desk.call('popup', 'sign_in', {}, LONG);
  assert.deepEqual(answer(r), { ok: true, value: null });
}

/** The settings events sent to the pages since `since`, as {target, payload}. */
const settingsEvents = (app, since) => app.lines(eventLine('settings'), since);

/** Waits until the account record's synced_at moves past `after` (a sync has recorded what it agreed on). */
const syncedAfter = (home, after, timeout = 20000) =>
  desk.waitUntil(async () => {
    const r = JSON.parse((await accountText(home)) ?? 'null');
    return r && r.synced_at > after && r;
  }, timeout, 'a sync to finish');

test('first sync takes the service\'s zone; a change is pushed 800 ms later; the same record again is not', async () => {
  const svc = await service();
  await svc.control.setSettings(ALICE.email, { zone: 'Asia/Tokyo' });
  const home = await accountHome(desk, { zone: 'auto', theme: 'dark' });
  const app = await launchAgainst(desk, home, svc.url);
  const mark = app.mark();
  await signIn(home);

  const merged = { theme: 'dark', zone: 'Asia/Tokyo' };
  assert.deepEqual((await desk.call('card', 'get_settings')).value, merged);
  assert.deepEqual(await settingsFile(home), merged);
  for (const page of PAGES) assert.ok(settingsEvents(app, mark).some((e) => e.target === page && e.payload.zone === 'Asia/Tokyo'), page);
  let r = await record(home);
  assert.equal(r.synced_json, '{"theme":"dark","zone":"Asia/Tokyo"}');
  assert.ok(r.synced_at > 0);
  assert.deepEqual((await syncCalls(svc)).map(([c]) => c), ['fetch'], 'no push');

  // A local change: stamped past the sync, pushed about 800 ms later.
  let since = await requestCount(svc);
  const changed = { ...merged, theme: 'light' };
  const at = Date.now();
  assert.equal((await desk.call('popup', 'set_settings', { value: changed })).ok, true);
  r = await syncedAfter(home, r.synced_at);
  assert.ok(r.local_changed_at > 0 && r.local_changed_at <= r.synced_at);
  assert.equal(r.synced_json, JSON.stringify(changed));
  const calls = await syncCalls(svc, since);
  assert.deepEqual(calls.map(([c, body]) => [c, body]), [['fetch', null], ['push', { settings: changed }]]);
  const delay = calls[0][2].time - at;
  console.log(`# change to its sync's fetch: ${delay} ms`);
  assert.ok(delay >= 790, `the sync waited ${delay} ms`);

  // The same record again: stamped, then a sync that finds nothing to push.
  since = await requestCount(svc);
  assert.equal((await desk.call('popup', 'set_settings', { value: changed })).ok, true);
  const again = await syncedAfter(home, r.synced_at);
  assert.ok(again.local_changed_at > r.local_changed_at);
  assert.deepEqual((await syncCalls(svc, since)).map(([c]) => c), ['fetch']);
  assert.deepEqual((await svc.control.users())[0].settings, changed);
  await assertNoSecrets(app, home, [r.token, ...(await signInSecrets(svc))]);
});

test('a service without settings gets the local record, and nothing is broadcast for it', async () => {
  const svc = await service();
  const local = { extraZones: ['Europe/Paris'], zone: 'auto' };
  const home = await accountHome(desk, local);
  const app = await launchAgainst(desk, home, svc.url);
  const mark = app.mark();
  await signIn(home);
  assert.deepEqual((await syncCalls(svc)).map(([c, body]) => [c, body]), [['fetch', null], ['push', { settings: local }]]);
  assert.deepEqual((await svc.control.users())[0].settings, local);
  assert.equal((await record(home)).synced_json, JSON.stringify(local));
  assert.deepEqual(settingsEvents(app, mark), []);

  // An answer that is not JSON, or one without settings, counts as a service without settings.
  for (const fault of [{ body: 'busy' }, { omit: ['settings'] }]) {
    const since = await requestCount(svc);
    await svc.control.fault({ call: 'fetch', times: 1, ...fault });
    assert.equal((await desk.call('popup', 'account_sync', {}, LONG)).ok, true);
    assert.deepEqual((await syncCalls(svc, since)).map(([c]) => c), ['fetch', 'push'], JSON.stringify(fault));
  }
});

test('the service refusing the token: on fetch it signs out, on push nothing changes', async () => {
  const svc = await service();
  const home = await accountHome(desk, { zone: 'auto' });
  const app = await launchAgainst(desk, home, svc.url);
  await signIn(home);

  // A pending change whose pushes are refused (its delayed sync and the one asked for here).
  await svc.control.fault({ call: 'push', status: 401, times: 2 });
  const before = await record(home);
  assert.equal((await desk.call('popup', 'set_settings', { value: { zone: 'UTC' } })).ok, true);
  await desk.waitUntil(async () => (await svc.control.requests()).some((r) => r.call === 'push' && r.status === 401));
  assert.equal((await desk.call('popup', 'account_sync', {}, LONG)).ok, true);
  const after = await record(home);
  assert.deepEqual([after.token, after.synced_json, after.synced_at], [before.token, before.synced_json, before.synced_at]);
  assert.deepEqual((await desk.call('popup', 'account_status')).value.signedIn, true);
  assert.deepEqual(await settingsFile(home), { zone: 'UTC' });

  await svc.control.revokeToken(after.token);
  const mark = app.mark();
  assert.equal((await desk.call('popup', 'account_sync', {}, LONG)).ok, true);
  assert.equal(await accountText(home), null);
  await waitAccountEverywhere(app, { signedIn: false }, mark);
});

test('an unreachable service changes no file', async () => {
  const svc = await service();
  const home = await accountHome(desk, { zone: 'auto' });
  // A record that was synced and has a change pending, pointed at a port where nothing listens.
  await writeFile(home.accountFile, JSON.stringify({
    token: 'unreachable-token', name: 'A', email: 'a@x', synced_json: '{"zone":"UTC"}', synced_at: 5, local_changed_at: 9,
  }));
  const files = async () => [await readFile(home.settingsFile, 'utf8'), await accountText(home)];
  const was = await files();
  const port = svc.port;
  await svc.stop();
  const app = await launchAgainst(desk, home, `http://127.0.0.1:${port}`);
  assert.equal((await desk.call('popup', 'account_sync', {}, LONG)).ok, true);
  assert.deepEqual(await files(), was);
  await assertNoSecrets(app, home, ['unreachable-token']);
});

test('a fetch slower than 20 s is given up and changes nothing', async () => {
  const svc = await service();
  const home = await accountHome(desk, { zone: 'auto' });
  const app = await launchAgainst(desk, home, svc.url);
  await signIn(home);
  await svc.control.setSettings(ALICE.email, { zone: 'Asia/Tokyo' });
  await svc.control.fault({ call: 'fetch', delayMs: 40000, times: 1 });
  const files = async () => [await readFile(home.settingsFile, 'utf8'), await accountText(home)];
  const was = await files();
  const started = Date.now();
  assert.equal((await desk.call('popup', 'account_sync', {}, LONG)).ok, true);
  console.log(`# account_sync answered after ${Date.now() - started} ms`);
  assert.deepEqual(await files(), was);
  assert.equal(app.exit, undefined);
});

test('two changes 100 ms apart: two syncs one after the other, neither change lost', async () => {
  const svc = await service();
  const home = await accountHome(desk, { zone: 'auto' });
  await launchAgainst(desk, home, svc.url);
  await signIn(home);
  const synced = (await record(home)).synced_at;
  const since = await requestCount(svc);
  const first = { zone: 'auto', theme: 'light' };
  const second = { zone: 'Europe/Paris', theme: 'light' };
  const at = Date.now();
  await desk.call('popup', 'set_settings', { value: first });
  await sleep(100);
  await desk.call('card', 'set_settings', { value: second });
  // Both delayed syncs have run once the stand-in has seen two fetches and the record is synced.
  await desk.waitUntil(async () => (await syncCalls(svc, since)).filter(([c, , r]) => c === 'fetch' && r.status === 200).length === 2, 20000);
  await syncedAfter(home, synced);
  const calls = await syncCalls(svc, since);
  assert.deepEqual(calls.map(([c, body]) => [c, body]), [['fetch', null], ['push', { settings: second }], ['fetch', null]]);
  // One after the other: the second fetch came after the first sync's push was answered.
  assert.ok(calls[2][2].seq > calls[1][2].seq);
  console.log(`# changes to their fetches: ${calls[0][2].time - at} ms, ${calls[2][2].time - at - 100} ms`);
  assert.deepEqual((await svc.control.users())[0].settings, second);
  assert.deepEqual((await desk.call('popup', 'get_settings')).value, second);
});

test('changes while signed in start no thread of their own: one sync worker serves them all', async () => {
  const svc = await service();
  const home = await accountHome(desk, { zone: 'auto' });
  const app = await launchAgainst(desk, home, svc.url);
  await signIn(home);
  const threads = async () => (await readdir(`/proc/${app.child.pid}/task`)).length;
  const before = await threads();
  // The first delayed sync waits on a slow fetch: a thread started per change would still be alive.
  await svc.control.fault({ call: 'fetch', delayMs: 4000, times: 1 });
  const since = await requestCount(svc);
  for (let i = 0; i < 8; i++) await desk.call('popup', 'set_settings', { value: { zone: 'auto', n: i } });
  await desk.waitUntil(async () => (await syncCalls(svc, since)).some(([c, , r]) => c === 'fetch' && r.status === null), 20000);
  const during = await threads();
  console.log(`# threads: ${before} before 8 changes, ${during} while their first sync waits`);
  assert.ok(during - before < 4, `${during - before} more threads after 8 changes`);
  // The last change still reaches the service.
  await desk.waitUntil(async () => (await svc.control.users())[0].settings?.n === 7, 30000);
});

test('a change made during a slow sync is kept, and commands answer while the sync waits', async () => {
  const svc = await service();
  const home = await accountHome(desk, { zone: 'auto', theme: 'dark' });
  await launchAgainst(desk, home, svc.url);
  await signIn(home);
  // Another machine changed the zone; this sync is slow to fetch it.
  await svc.control.setSettings(ALICE.email, { zone: 'Asia/Tokyo', theme: 'dark' });
  await svc.control.fault({ call: 'fetch', delayMs: 3000, times: 1 });
  const since = await requestCount(svc);
  const syncing = desk.call('popup', 'account_sync', {}, LONG);
  await desk.waitUntil(async () => (await syncCalls(svc, since)).some(([c, , r]) => c === 'fetch' && r.status === null));

  const t0 = Date.now();
  const set = await desk.call('card', 'set_settings', { value: { zone: 'auto', theme: 'light' } });
  const t1 = Date.now();
  const got = await desk.call('card', 'get_settings');
  console.log(`# during the slow sync: set_settings answered in ${t1 - t0} ms, get_settings in ${Date.now() - t1} ms`);
  assert.equal(set.ok, true);
  assert.deepEqual(got.value, { zone: 'auto', theme: 'light' });
  assert.equal((await syncCalls(svc, since)).find(([c]) => c === 'fetch')[2].status, null, 'the sync is still waiting');

  assert.equal((await syncing).ok, true);
  const both = { theme: 'light', zone: 'Asia/Tokyo' };
  assert.deepEqual((await desk.call('popup', 'get_settings')).value, both);
  // The change's own delayed sync pushes it to the service.
  await desk.waitUntil(async () => JSON.stringify((await svc.control.users())[0].settings) === JSON.stringify(both), 20000);
  assert.deepEqual(await settingsFile(home), both);
});

test('quit during a slow request ends the process at once', async () => {
  const svc = await service();
  const home = await accountHome(desk, { zone: 'auto' });
  const app = await launchAgainst(desk, home, svc.url);
  await signIn(home);
  await svc.control.fault({ call: 'fetch', delayMs: 15000, times: 1 });
  const since = await requestCount(svc);
  desk.call('popup', 'account_sync', {}, LONG).catch(() => {});
  await desk.waitUntil(async () => (await syncCalls(svc, since)).some(([c, , r]) => c === 'fetch' && r.status === null));
  // From another page: the popup's driver is busy waiting for its account_sync.
  const at = Date.now();
  desk.call('card', 'quit', {}, { timeout: 1000 }).catch(() => {});
  const { code } = await app.waitExit(5000);
  console.log(`# quit to exit during a slow request: ${Date.now() - at} ms`);
  assert.equal(code, 0);
});

test('a zone changed on one machine reaches another through the account', async () => {
  const svc = await service();
  const first = await accountHome(desk, { zone: 'auto' });
  const app = await launchAgainst(desk, first, svc.url);
  await signIn(first);
  const synced = (await record(first)).synced_at;
  await desk.call('popup', 'set_settings', { value: { zone: 'America/Chicago' } });
  await syncedAfter(first, synced);
  desk.call('card', 'quit', {}, { timeout: 1000 }).catch(() => {});
  await app.waitExit();

  const second = await accountHome(desk, { zone: 'auto', hour12: true });
  await launchAgainst(desk, second, svc.url);
  await signIn(second);
  assert.deepEqual((await desk.call('popup', 'get_settings')).value, { hour12: true, zone: 'America/Chicago' });
  assert.deepEqual(await settingsFile(second), { hour12: true, zone: 'America/Chicago' });
});
