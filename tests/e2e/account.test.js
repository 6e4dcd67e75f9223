// The account end to end: the real binary signs in through a scripted default browser against the
// stand-in account service on loopback, keeps the record in account.json and signs out.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile, chmod, mkdtemp, rm, readFile } from 'node:fs/promises';
import { execFile, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { promisify } from 'node:util';
import https from 'node:https';
import { once } from 'node:events';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startDesktop } from './lib/desktop.js';
import { startAccountService } from '../../tools/account-service/service.mjs';
import {
  accountHome, launchAgainst, accountText, accountMode, accountEvents, waitAccountEverywhere, assertNoSecrets,
  signInSecrets, answer,
} from './lib/account.js';

const ALICE = { name: 'Alice Example', email: 'alice@example.com' };
const SIGNED_OUT = { signedIn: false };
const SIGN_IN = { timeout: 60000 };
const KEYS = ['token', 'name', 'email', 'synced_json', 'synced_at', 'local_changed_at'];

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

async function service(mode = 'approve', user = ALICE) {
  const svc = await startAccountService({ signIn: mode, user });
  services.push(svc);
  return svc;
}

/** The sign-in start address the app opened (waits for the test browser to be asked). */
async function openedStart(home) {
  const urls = await desk.waitUntil(async () => {
    const u = (await home.openedUrls()).filter((x) => x.includes('/api/auth/google/start'));
    return u.length ? u : null;
  }, 20000, 'the browser to be asked for the start address');
  return new URL(urls.at(-1));
}

test('sign-in through the browser writes the record, tells every window, and signs out again', async () => {
  const svc = await service();
  const home = await accountHome(desk);
  await home.followLinks(true);
  const app = await launchAgainst(desk, home, svc.url);
  assert.deepEqual((await desk.call('popup', 'account_status')).value, SIGNED_OUT);

  const mark = app.mark();
  assert.deepEqual(answer(await desk.call('popup', 'sign_in', {}, SIGN_IN)), { ok: true, value: null });
  const start = await openedStart(home);
  assert.equal(start.origin, svc.url);
  assert.deepEqual([...start.searchParams.keys()], ['app', 'platform', 'return', 'challenge', 'app_state']);
  assert.match(start.searchParams.get('return'), /^http:\/\/127\.0\.0\.1:\d+\/auth$/);
  const [visit] = await desk.waitUntil(async () => (await home.visits()).length && home.visits(), 10000, 'the visit');
  assert.equal(visit.status, 200);
  assert.match(visit.body, /You’re signed in to Orlimo\./);

  const text = await accountText(home);
  const record = JSON.parse(text);
  assert.deepEqual(Object.keys(record), KEYS);
  assert.equal(text, JSON.stringify(record), 'written compactly');
  // The record as sign-in wrote it, then marked synced by its first sync (the service had nothing:
  // the local record was pushed).
  assert.deepEqual({ ...record, token: 'x', synced_at: 0 }, { token: 'x', ...ALICE, synced_json: '{}', synced_at: 0, local_changed_at: 0 });
  assert.ok(record.synced_at > 0);
  assert.equal(await accountMode(home), 0o600);
  const status = { signedIn: true, name: ALICE.name, email: ALICE.email };
  assert.deepEqual((await desk.call('card', 'account_status')).value, status);
  await waitAccountEverywhere(app, status, mark);

  // A file left readable by others is 0600 again after the next write: signing in again replaces
  // the whole record with a new token.
  await chmod(home.accountFile, 0o644);
  assert.equal((await desk.call('popup', 'sign_in', {}, SIGN_IN)).ok, true);
  const second = JSON.parse(await accountText(home));
  assert.notEqual(second.token, record.token);
  assert.equal(await accountMode(home), 0o600);

  const out = app.mark();
  assert.deepEqual(answer(await desk.call('popup', 'sign_out', {}, SIGN_IN)), { ok: true, value: null });
  assert.equal(await accountText(home), null);
  await waitAccountEverywhere(app, SIGNED_OUT, out);
  const logout = (await svc.control.requests()).filter((r) => r.call === 'logout');
  assert.deepEqual(logout.map((r) => [r.authorization, r.status]), [[`Bearer ${second.token}`, 204]]);
  assert.equal((await svc.control.users())[0].tokens, 1, 'the signed-out token is revoked, the earlier one not');
  await assertNoSecrets(app, home, [record.token, second.token, ...(await signInSecrets(svc))]);
});

test('a stale callback gets "Not found" and the wait goes on; a percent-encoded state is accepted', async () => {
  const svc = await service();
  const home = await accountHome(desk);
  const app = await launchAgainst(desk, home, svc.url);
  const signing = desk.call('popup', 'sign_in', {}, SIGN_IN);
  const start = await openedStart(home);
  const callback = new URL(start.searchParams.get('return'));

  const stale = await fetch(`${callback.href}?code=old&app_state=${start.searchParams.get('app_state')}x`);
  assert.equal(stale.status, 404);
  assert.equal(await stale.text(), 'Not found');
  assert.equal((await fetch(new URL('/favicon.ico', callback))).status, 404);

  // The browser's part, with the state sent back fully percent-encoded.
  const back = new URL((await fetch(start, { redirect: 'manual' })).headers.get('location'));
  const encoded = [...Buffer.from(back.searchParams.get('app_state'))].map((b) => `%${b.toString(16).padStart(2, '0')}`).join('');
  const page = await fetch(`${callback.href}?app_state=${encoded}&code=${back.searchParams.get('code')}`);
  assert.equal(page.status, 200);
  assert.equal(page.headers.get('content-type'), 'text/html; charset=utf-8');
  assert.deepEqual(answer(await signing), { ok: true, value: null });
  assert.equal(JSON.parse(await accountText(home)).email, ALICE.email);
  await assertNoSecrets(app, home, await signInSecrets(svc));
});

test('a new sign-in replaces one still waiting: its listener closes and it ends silently as cancelled', async () => {
  const svc = await service();
  const home = await accountHome(desk);
  await launchAgainst(desk, home, svc.url);
  const first = desk.call('popup', 'sign_in', {}, SIGN_IN);
  const firstCallback = new URL((await openedStart(home)).searchParams.get('return'));
  const second = desk.call('card', 'sign_in', {}, SIGN_IN);
  const r = await first;
  assert.equal(r.ok, false);
  assert.match(r.error, /cancel/i, 'a message the popup does not show');
  await assert.rejects(fetch(firstCallback), 'the first listener is closed');
  // The second goes on to the end.
  const start = await desk.waitUntil(async () => {
    const u = (await home.openedUrls()).filter((x) => x.includes('/api/auth/google/start'));
    return u.length === 2 && new URL(u[1]);
  }, 20000, 'the second start address');
  const back = (await fetch(start, { redirect: 'manual' })).headers.get('location');
  assert.equal((await fetch(back)).status, 200);
  assert.deepEqual(answer(await second), { ok: true, value: null });
  assert.equal(JSON.parse(await accountText(home)).email, ALICE.email);
});

test('a browser that cannot be started is said at once; the next sign-in is not held up by it', async () => {
  const svc = await service();
  const home = await accountHome(desk);
  // The default browser's program is there but cannot run (its interpreter is missing), so starting it fails.
  const browser = path.join(home.dir, 'test-browser.sh');
  const working = await readFile(browser, 'utf8');
  await writeFile(browser, '#!/nonexistent/interpreter\n');
  const app = await launchAgainst(desk, home, svc.url);
  // Far inside the 300 s wait for the browser's callback.
  const r = await desk.call('popup', 'sign_in', {}, { timeout: 30000 });
  assert.equal(r.ok, false);
  assert.match(r.error, /^The browser could not be started — please check your default browser\.$/);
  assert.doesNotMatch(r.error, /cancel/i, 'a message the popup shows');
  assert.deepEqual(await home.openedUrls(), []);

  await writeFile(browser, working);
  await home.followLinks(true);
  assert.deepEqual(answer(await desk.call('popup', 'sign_in', {}, SIGN_IN)), { ok: true, value: null });
  assert.equal(JSON.parse(await accountText(home)).email, ALICE.email);
  await assertNoSecrets(app, home, await signInSecrets(svc));
});

test('cancel in the browser: "Sign-in was cancelled.", a page that says so, and no record', async () => {
  const svc = await service('cancel');
  const home = await accountHome(desk);
  await home.followLinks(true);
  const app = await launchAgainst(desk, home, svc.url);
  const r = await desk.call('popup', 'sign_in', {}, SIGN_IN);
  assert.equal(r.ok, false);
  assert.match(r.error, /Sign-in was cancelled\.$/);
  const [visit] = await desk.waitUntil(async () => (await home.visits()).length && home.visits(), 10000, 'the visit');
  assert.equal(visit.status, 200);
  assert.match(visit.body, /<h1>Sign-in to Orlimo was cancelled\.<\/h1>/);
  assert.equal(await accountText(home), null);
  assert.deepEqual(accountEvents(app), []);
});

test('code exchange failures leave no record; an answer without user signs in with empty names', async () => {
  const svc = await service();
  const home = await accountHome(desk);
  await home.followLinks(true);
  const app = await launchAgainst(desk, home, svc.url);
  const failed = /Sign-in failed — please try again\.$/;
  const cases = [
    ['answered 500', { status: 500 }, failed],
    // The JSON reader's own text never reaches the user.
    ['not JSON', { body: '<html>busy</html>' }, failed],
    ['without a token', { omit: ['token'] }, failed],
    ['a token that is not a string', { set: { token: 5 } }, failed],
  ];
  for (const [name, fault, message] of cases) {
    await svc.control.fault({ call: 'token', times: 1, ...fault });
    const r = await desk.call('popup', 'sign_in', {}, SIGN_IN);
    assert.equal(r.ok, false, name);
    assert.match(r.error, message, name);
    assert.equal(await accountText(home), null, name);
  }
  assert.deepEqual(accountEvents(app), []);

  await svc.control.fault({ call: 'token', times: 1, omit: ['user'] });
  assert.equal((await desk.call('popup', 'sign_in', {}, SIGN_IN)).ok, true);
  const record = JSON.parse(await accountText(home));
  assert.deepEqual([record.name, record.email], ['', '']);
  assert.deepEqual((await desk.call('popup', 'account_status')).value, { signedIn: true, name: '', email: '' });
  await assertNoSecrets(app, home, [record.token, ...(await signInSecrets(svc))]);
});

test('sign-out when signed out sends nothing, and with the service down still signs out', async () => {
  const svc = await service();
  const home = await accountHome(desk);
  // A damaged file reads as signed out.
  await writeFile(home.accountFile, '{"token":"t0","name":"A"');
  // Copies a crashed writer left behind (a process that is gone) are removed at start.
  const gone = spawn('true');
  await once(gone, 'exit');
  const stale = [`${home.accountFile}.tmp.${gone.pid}.0`, `${home.settingsFile}.tmp.${gone.pid}.3`];
  for (const f of stale) await writeFile(f, '{"token":"crashed-token"}');
  await home.followLinks(true);
  const app = await launchAgainst(desk, home, svc.url);
  assert.deepEqual((await desk.call('popup', 'account_status')).value, SIGNED_OUT);
  for (const f of stale) assert.equal(existsSync(f), false, f);

  let mark = app.mark();
  assert.deepEqual(answer(await desk.call('popup', 'sign_out', {}, SIGN_IN)), { ok: true, value: null });
  await waitAccountEverywhere(app, SIGNED_OUT, mark);
  assert.deepEqual((await svc.control.requests()).filter((r) => r.call === 'logout'), []);

  assert.equal((await desk.call('popup', 'sign_in', {}, SIGN_IN)).ok, true);
  const token = JSON.parse(await accountText(home)).token;
  const secrets = await signInSecrets(svc);
  await svc.stop();
  mark = app.mark();
  assert.deepEqual(answer(await desk.call('popup', 'sign_out', {}, SIGN_IN)), { ok: true, value: null });
  assert.equal(await accountText(home), null);
  await waitAccountEverywhere(app, SIGNED_OUT, mark);
  await assertNoSecrets(app, home, [token, ...secrets]);
});

test('an https service whose certificate the system does not trust is refused', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'orlimo-tls-'));
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  await promisify(execFile)('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '1',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', key, '-out', cert,
  ]);
  const requests = [];
  let refusedHandshakes = 0;
  const server = https.createServer({ key: await readFile(key), cert: await readFile(cert) }, (req, res) => {
    requests.push(req.url);
    res.writeHead(200, { 'Content-Type': 'application/json' }).end('{"token":"tls-token","user":{}}');
  });
  server.on('tlsClientError', () => refusedHandshakes++);
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  try {
    const home = await accountHome(desk);
    const app = await launchAgainst(desk, home, `https://127.0.0.1:${server.address().port}`);
    const signing = desk.call('popup', 'sign_in', {}, SIGN_IN);
    const start = await openedStart(home);
    assert.equal(start.protocol, 'https:');
    // The browser's part (a person would have signed in on the service's page).
    const callback = new URL(start.searchParams.get('return'));
    const state = start.searchParams.get('app_state');
    assert.equal((await fetch(`${callback.href}?code=abc&app_state=${state}`)).status, 200);
    const r = await signing;
    assert.equal(r.ok, false);
    assert.match(r.error, /Sign-in failed — please try again\.$/);
    assert.equal(await accountText(home), null);
    assert.deepEqual(requests, [], 'no request went over the untrusted connection');
    assert.ok(refusedHandshakes >= 1);
    assert.deepEqual(accountEvents(app), []);
  } finally {
    server.close();
    server.closeAllConnections();
    await rm(dir, { recursive: true, force: true });
  }
});

test('ORLIMO_ACCOUNT_BASE other than https or plain http on loopback stops start-up', async () => {
  for (const base of ['http://accounts.example.com', 'http://10.0.0.2:8787', 'http://127.0.0.1:8080@evil.example']) {
    const app = desk.launch({ home: await accountHome(desk), env: { ORLIMO_ACCOUNT_BASE: base } });
    const { code } = await app.waitExit();
    assert.notEqual(code, 0, base);
    assert.match(app.output.join('\n'), /ORLIMO_ACCOUNT_BASE/, base);
    assert.deepEqual(app.trace, [], base);
  }
});
