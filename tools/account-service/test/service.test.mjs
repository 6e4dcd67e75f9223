// The account service stand-in, driven over real HTTP on loopback as the app and a browser drive it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startAccountService } from '../service.mjs';

// RFC 7636, appendix B: this verifier's S256 challenge.
const VERIFIER = 'dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk';
const CHALLENGE = 'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM';
const RETURN = 'http://127.0.0.1:43111/auth';
const ALICE = { name: 'Alice', email: 'alice@example.com' };
const BOB = { name: 'Bob', email: 'bob@example.com' };

async function service(t, options = {}) {
  const svc = await startAccountService({ signIn: 'approve', ...options });
  t.after(() => svc.stop());
  return svc;
}

/** The start address as the app builds it: the return address with ":" and "/" percent-encoded. */
function startUrl(svc, { app = 'orlimo', platform = 'linux', ret = RETURN, challenge = CHALLENGE, state = 'st8' } = {}) {
  const encoded = ret.replaceAll(':', '%3A').replaceAll('/', '%2F');
  return `${svc.url}/api/auth/google/start?app=${app}&platform=${platform}&return=${encoded}` +
    `&challenge=${challenge}&app_state=${encodeURIComponent(state)}`;
}

/** Follows the sign-in start like a browser up to the loopback address; that address, parsed. */
async function startSignIn(svc, options) {
  const res = await fetch(startUrl(svc, options), { redirect: 'manual' });
  assert.equal(res.status, 302, await res.clone().text());
  return new URL(res.headers.get('location'));
}

function exchange(svc, body, contentType = 'application/json') {
  return fetch(`${svc.url}/api/apps/token`, {
    method: 'POST',
    headers: contentType ? { 'Content-Type': contentType } : {},
    body: typeof body === 'string' ? body : JSON.stringify(body),
  });
}

/** A whole sign-in as `user`; the token. */
async function signIn(svc, user = ALICE) {
  await svc.control.signIn('approve', user);
  const back = await startSignIn(svc);
  const res = await exchange(svc, { code: back.searchParams.get('code'), verifier: VERIFIER });
  assert.equal(res.status, 200);
  return (await res.json()).token;
}

const auth = (token) => ({ Authorization: `Bearer ${token}` });
const fetchSettings = (svc, headers) => fetch(`${svc.url}/api/apps/orlimo/settings`, { headers });
const pushSettings = (svc, headers, body, contentType = 'application/json') =>
  fetch(`${svc.url}/api/apps/orlimo/settings`, {
    method: 'PUT',
    headers: { ...headers, 'Content-Type': contentType },
    body: typeof body === 'string' ? body : JSON.stringify(body),
  });
const logout = (svc, headers) => fetch(`${svc.url}/api/auth/logout`, { method: 'POST', headers });

test('sign-in start sends the browser back with a fresh code and the state unchanged, or no code if cancelled', async (t) => {
  const svc = await service(t);
  for (const [ret, state] of [
    [RETURN, 'st8'],
    ['http://localhost:5000/auth', 'a b+c/%&=é'],
  ]) {
    const codes = new Set();
    for (let i = 0; i < 2; i++) {
      const back = await startSignIn(svc, { ret, state });
      assert.equal(`${back.origin}${back.pathname}`, ret);
      assert.equal(back.searchParams.get('app_state'), state);
      codes.add(back.searchParams.get('code'));
    }
    assert.equal(codes.size, 2, 'each sign-in gets its own code');
  }
  await svc.control.signIn('cancel');
  const back = await startSignIn(svc, { state: 'x+y' });
  assert.equal(back.searchParams.get('code'), null);
  assert.equal(back.searchParams.get('app_state'), 'x+y');
});

test('sign-in start refuses what the app never sends, and sends no code anywhere else than loopback', async (t) => {
  const svc = await service(t);
  for (const [what, options] of [
    ['another app', { app: 'other' }],
    ['no platform', { platform: '' }],
    ['a return address off the machine', { ret: 'http://example.com:43111/auth' }],
    ['an https return address', { ret: 'https://127.0.0.1:43111/auth' }],
    ['a return address with credentials', { ret: 'http://u:p@127.0.0.1:43111/auth' }],
    ['a plain challenge', { challenge: 'short' }],
    ['a padded challenge', { challenge: `${CHALLENGE.slice(0, 42)}=` }],
    ['no state', { state: '' }],
  ]) {
    const res = await fetch(startUrl(svc, options), { redirect: 'manual' });
    assert.equal(res.status, 400, what);
    assert.equal(res.headers.get('location'), null, what);
  }
});

test('a person approves or cancels on the page, under the name and address they type', async (t) => {
  const svc = await service(t, { signIn: 'page', user: { name: '<b>Eve</b>', email: 'eve@example.com' } });
  const page = async () => {
    const res = await fetch(startUrl(svc));
    assert.equal(res.status, 200);
    const html = await res.text();
    assert.ok(html.includes('&lt;b&gt;Eve&lt;/b&gt;') && !html.includes('<b>Eve'), 'values are escaped');
    return /name="id" value="([^"]+)"/.exec(html)[1];
  };
  const decide = (id, decision) =>
    fetch(`${svc.url}/api/auth/google/decide`, {
      method: 'POST',
      redirect: 'manual',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ id, decision, name: 'Carol', email: 'carol@example.com' }),
    });

  const id = await page();
  const res = await decide(id, 'approve');
  assert.equal(res.status, 303);
  const back = new URL(res.headers.get('location'));
  assert.equal(back.searchParams.get('app_state'), 'st8');
  const answer = await exchange(svc, { code: back.searchParams.get('code'), verifier: VERIFIER });
  assert.deepEqual((await answer.json()).user, { name: 'Carol', email: 'carol@example.com' });
  assert.equal((await decide(id, 'approve')).status, 400, 'a decision is taken once');

  const cancelled = new URL((await decide(await page(), 'cancel')).headers.get('location'));
  assert.equal(cancelled.searchParams.get('code'), null);
  assert.equal(cancelled.searchParams.get('app_state'), 'st8');
});

test('the code exchange checks the verifier against the S256 challenge and honours a code once', async (t) => {
  const svc = await service(t, { user: ALICE });
  const code = async () => (await startSignIn(svc)).searchParams.get('code');

  const c1 = await code();
  const res = await exchange(svc, { code: c1, verifier: VERIFIER });
  assert.equal(res.status, 200);
  const body = await res.json();
  assert.equal(typeof body.token, 'string');
  assert.deepEqual(body.user, ALICE);
  assert.equal((await exchange(svc, { code: c1, verifier: VERIFIER })).status, 400, 'second use of a code');

  // A wrong verifier spends the code too: it cannot then be tried with another.
  const c2 = await code();
  assert.equal((await exchange(svc, { code: c2, verifier: VERIFIER.replace('d', 'e') })).status, 400);
  assert.equal((await exchange(svc, { code: c2, verifier: VERIFIER })).status, 400);

  for (const [what, body, contentType, status] of [
    ['an unknown code', { code: 'nope', verifier: VERIFIER }, 'application/json', 400],
    ['no verifier', { code: 'x' }, 'application/json', 400],
    ['a body that is not JSON', 'code=x', 'application/json', 400],
    ['no content type', { code: 'x', verifier: VERIFIER }, null, 415],
    ['a form post', { code: 'x', verifier: VERIFIER }, 'application/x-www-form-urlencoded', 415],
  ]) {
    assert.equal((await exchange(svc, body, contentType)).status, status, what);
  }
});

test('settings are kept per user behind bearer tokens', async (t) => {
  const svc = await service(t);
  const alice = await signIn(svc, ALICE);
  const bob = await signIn(svc, BOB);

  assert.deepEqual(await (await fetchSettings(svc, auth(alice))).json(), { settings: null });
  const record = { zone: 'Asia/Tokyo', theme: 'dark' };
  const pushed = await pushSettings(svc, auth(alice), { settings: record });
  assert.equal(pushed.status, 200);
  assert.deepEqual(await pushed.json(), { settings: record });
  assert.deepEqual(await (await fetchSettings(svc, auth(alice))).json(), { settings: record });
  assert.deepEqual(await (await fetchSettings(svc, auth(bob))).json(), { settings: null });

  for (const [what, headers] of [
    ['no Authorization', {}],
    ['an unknown token', auth('not-a-token')],
    ['another scheme', { Authorization: `Basic ${alice}` }],
    ['an empty bearer', { Authorization: 'Bearer ' }],
  ]) {
    const res = await fetchSettings(svc, headers);
    assert.equal(res.status, 401, what);
    assert.equal(res.headers.get('www-authenticate'), 'Bearer', what);
    assert.equal((await pushSettings(svc, headers, { settings: {} })).status, 401, what);
  }
  for (const [what, body, contentType, status] of [
    ['a member beside settings', { settings: {}, extra: 1 }, 'application/json', 400],
    ['settings not an object', { settings: 'dark' }, 'application/json', 400],
    ['no settings', {}, 'application/json', 400],
    ['not JSON', '{', 'application/json', 400],
    ['a text body', { settings: {} }, 'text/plain', 415],
  ]) {
    assert.equal((await pushSettings(svc, auth(alice), body, contentType)).status, status, what);
  }
  assert.deepEqual(await (await fetchSettings(svc, auth(alice))).json(), { settings: record }, 'refused pushes change nothing');
});

test('logout and the control interface revoke tokens', async (t) => {
  const svc = await service(t);
  const alice = await signIn(svc, ALICE);
  const alice2 = await signIn(svc, ALICE);
  const bob = await signIn(svc, BOB);

  assert.equal((await logout(svc, auth(alice))).status, 204);
  assert.equal((await fetchSettings(svc, auth(alice))).status, 401);
  assert.equal((await logout(svc, auth(alice))).status, 401, 'a revoked token logs out no more');
  assert.equal((await logout(svc, {})).status, 401);
  assert.equal((await fetchSettings(svc, auth(alice2))).status, 200, "the user's other sign-in stays");

  assert.equal(await svc.control.revokeToken(alice2), 1);
  assert.equal((await fetchSettings(svc, auth(alice2))).status, 401);
  assert.equal(await svc.control.revokeUser(BOB.email), 1);
  assert.equal((await fetchSettings(svc, auth(bob))).status, 401);
});

test('users, tokens and settings survive a restart; the file holds no token and is private', async (t) => {
  const dir = mkdtempSync(path.join(tmpdir(), 'account-service-test-'));
  const dataFile = path.join(dir, 'sub', 'accounts.json');
  const first = await startAccountService({ dataFile, signIn: 'approve' });
  t.after(() => first.stop());
  const token = await signIn(first, ALICE);
  await first.control.setSettings(BOB.email, { zone: 'Europe/Paris' });
  await pushSettings(first, auth(token), { settings: { zone: 'Asia/Tokyo' } });
  await first.stop();

  const text = readFileSync(dataFile, 'utf8');
  assert.ok(!text.includes(token), 'the token is not in the file');
  assert.equal(statSync(dataFile).mode & 0o777, 0o600);
  assert.deepEqual(readdirSync(path.dirname(dataFile)), ['accounts.json'], 'no temporary file left');

  const second = await service(t, { dataFile });
  assert.deepEqual(await (await fetchSettings(second, auth(token))).json(), { settings: { zone: 'Asia/Tokyo' } });
  const users = Object.fromEntries((await second.control.users()).map((u) => [u.id, u]));
  assert.deepEqual(users[BOB.email].settings, { zone: 'Europe/Paris' });
  assert.equal(users[ALICE.email].tokens, 1);

  // A damaged file is kept for a look instead of being overwritten by an empty service.
  const damaged = path.join(dir, 'damaged.json');
  writeFileSync(damaged, '{"format":1,"users":');
  await assert.rejects(startAccountService({ dataFile: damaged }), /not JSON/);
  assert.equal(readFileSync(damaged, 'utf8'), '{"format":1,"users":');
});

test('faults injected per call: status, body that is not JSON, missing or replaced members, a count', async (t) => {
  const svc = await service(t);
  const token = await signIn(svc, ALICE);
  await svc.control.setSettings(ALICE.email, { zone: 'Asia/Tokyo' });
  const code = async () => (await startSignIn(svc)).searchParams.get('code');
  const read = async (res) => [res.status, res.headers.get('content-type'), await res.text()];

  for (const [what, fault, request, want] of [
    ['fetch 500', { call: 'fetch', status: 500 }, () => fetchSettings(svc, auth(token)), (s) => s === 500],
    ['fetch 401', { call: 'fetch', status: 401 }, () => fetchSettings(svc, auth(token)), (s) => s === 401],
    ['fetch not JSON', { call: 'fetch', body: 'not json' }, () => fetchSettings(svc, auth(token)),
      (s, type, text) => s === 200 && type.startsWith('text/plain') && text === 'not json'],
    ['fetch without settings', { call: 'fetch', omit: ['settings'] }, () => fetchSettings(svc, auth(token)),
      (s, _, text) => s === 200 && text === '{}'],
    ['push 401', { call: 'push', status: 401 }, () => pushSettings(svc, auth(token), { settings: { zone: 'UTC' } }),
      (s) => s === 401],
    ['push answered otherwise', { call: 'push', set: { settings: { zone: 'Europe/Oslo' } } },
      () => pushSettings(svc, auth(token), { settings: { zone: 'Asia/Tokyo' } }),
      (s, _, text) => s === 200 && text === '{"settings":{"zone":"Europe/Oslo"}}'],
    ['exchange 500', { call: 'token', status: 500 }, async () => exchange(svc, { code: await code(), verifier: VERIFIER }),
      (s) => s === 500],
    ['exchange without user', { call: 'token', omit: ['user'] },
      async () => exchange(svc, { code: await code(), verifier: VERIFIER }),
      (s, _, text) => s === 200 && Object.keys(JSON.parse(text)).join() === 'token'],
    ['logout 503', { call: 'logout', status: 503, body: 'down' }, () => logout(svc, auth('any')),
      (s, _, text) => s === 503 && text === 'down'],
    ['start 500', { call: 'start', status: 500 }, () => fetch(startUrl(svc), { redirect: 'manual' }), (s) => s === 500],
  ]) {
    await svc.control.fault({ ...fault, times: 1 });
    const got = await read(await request());
    assert.ok(want(...got), `${what}: ${JSON.stringify(got)}`);
  }
  // Each fault above was for one call only: the service answers normally again, and an injected failure
  // did not do the call's work.
  assert.deepEqual(await (await fetchSettings(svc, auth(token))).json(), { settings: { zone: 'Asia/Tokyo' } });

  await svc.control.fault({ call: 'fetch', status: 502 });
  for (let i = 0; i < 3; i++) {
    assert.equal((await fetchSettings(svc, auth(token))).status, 502, 'without a count it stays');
  }
  await svc.control.clearFaults();
  assert.equal((await fetchSettings(svc, auth(token))).status, 200);

  for (const bad of [{ call: 'nope' }, { call: 'fetch', status: 99 }, { call: 'fetch', times: 0 }, { call: 'fetch', typo: 1 }]) {
    await assert.rejects(svc.control.fault(bad), /400/, JSON.stringify(bad));
  }
});

test('a delayed answer: late, not carried out once the client gave up, and cut short by stop()', async (t) => {
  const svc = await service(t);
  const token = await signIn(svc, ALICE);

  await svc.control.fault({ call: 'fetch', delayMs: 300, times: 1 });
  const t0 = performance.now();
  assert.equal((await fetchSettings(svc, auth(token))).status, 200);
  assert.ok(performance.now() - t0 >= 290, 'the answer waited for the delay');

  await svc.control.fault({ call: 'push', delayMs: 400, times: 1 });
  await assert.rejects(
    fetch(`${svc.url}/api/apps/orlimo/settings`, {
      method: 'PUT',
      headers: { ...auth(token), 'Content-Type': 'application/json' },
      body: JSON.stringify({ settings: { zone: 'UTC' } }),
      signal: AbortSignal.timeout(100),
    }),
  );
  // The service settles the push when its delay ends; wait for that, with a deadline.
  const push = () => svc.control.requests().then((list) => list.find((r) => r.call === 'push'));
  for (const end = Date.now() + 10000; (await push()).status === null; ) {
    assert.ok(Date.now() < end, 'the delayed push was never settled');
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.equal((await push()).status, 'abandoned');
  assert.deepEqual(await (await fetchSettings(svc, auth(token))).json(), { settings: null });

  // A test's tear-down must not wait out a long delay.
  await svc.control.fault({ call: 'fetch', delayMs: 600000 });
  const pending = fetchSettings(svc, auth(token));
  await svc.stop();
  await assert.rejects(pending);
});

test('the request list shows what the app sent, secrets included, and not the control calls', async (t) => {
  const svc = await service(t);
  const back = await startSignIn(svc, { state: 'abc' });
  const code = back.searchParams.get('code');
  await svc.control.fault({ call: 'token', status: 500, times: 1 });
  await exchange(svc, { code, verifier: VERIFIER });
  await fetch(`${svc.url}/nowhere`);
  await fetch(`${svc.url}/api/apps/token`);

  const list = await svc.control.requests();
  assert.deepEqual(
    list.map((r) => [r.method, r.path, r.call, r.status]),
    [
      ['GET', '/api/auth/google/start', 'start', 302],
      ['POST', '/api/apps/token', 'token', 500],
      ['GET', '/nowhere', null, 404],
      ['GET', '/api/apps/token', null, 405],
    ],
  );
  assert.equal(list[0].query.return, RETURN);
  assert.equal(list[0].query.app_state, 'abc');
  assert.deepEqual(JSON.parse(list[1].body), { code, verifier: VERIFIER });
  assert.equal(list[1].contentType, 'application/json');
  assert.equal(list[1].fault.status, 500);
  await svc.control.clearRequests();
  assert.deepEqual(await svc.control.requests(), []);
});

test('the command line prints its address, serves, and stops on SIGTERM; bad arguments exit 2', async (t) => {
  const server = fileURLToPath(new URL('../server.mjs', import.meta.url));
  const dataFile = path.join(mkdtempSync(path.join(tmpdir(), 'account-service-cli-')), 'data.json');
  const child = spawn(process.execPath, [server, '--port', '0', '--data', dataFile, '--sign-in', 'approve']);
  t.after(() => child.kill('SIGKILL'));
  const [line] = await new Promise((resolve) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(out.split('\n'));
    });
  });
  assert.match(line, /^http:\/\/127\.0\.0\.1:\d+$/);
  assert.equal((await startSignIn({ url: line })).searchParams.get('app_state'), 'st8');
  child.kill('SIGTERM');
  assert.deepEqual(await once(child, 'exit'), [0, null]);

  for (const args of [
    ['--data', dataFile],
    ['--port', '0'],
    ['--port', 'x', '--data', dataFile],
    ['--port', '0', '--data', dataFile, '--sign-in', 'yes'],
  ]) {
    const bad = spawn(process.execPath, [server, ...args], { stdio: 'ignore' });
    assert.deepEqual(await once(bad, 'exit'), [2, null], args.join(' '));
  }
});
