// A stand-in for the maker's account service, for development and tests: a real HTTP server on loopback that
// answers the five calls the app makes (sign-in start, code exchange, settings fetch and push, logout) and
// keeps users, tokens and settings in a JSON file. Tests steer it through /_control/ (see README.md).
//
//   import { startAccountService } from '../../tools/account-service/service.mjs';
//   const svc = await startAccountService({ dataFile, signIn: 'approve' });   // a free port on 127.0.0.1
//   // ORLIMO_ACCOUNT_BASE=svc.url
//   await svc.control.fault({ call: 'fetch', status: 401, times: 1 });
//   await svc.stop();
import http from 'node:http';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Store } from './store.mjs';

export const DEFAULT_USER = Object.freeze({ name: 'Test User', email: 'test@example.com' });
export const SIGN_IN_MODES = ['page', 'approve', 'cancel'];

// A code is good for one exchange within this time (the usual upper bound for authorisation codes).
const CODE_LIFETIME_MS = 10 * 60 * 1000;
// Settings records are a few hundred bytes; anything near this is a client fault, not a record.
const BODY_LIMIT = 64 * 1024;

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const s256 = (verifier) => createHash('sha256').update(verifier, 'ascii').digest('base64url');
const esc = (s) =>
  String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);

const json = (status, body, headers) => ({ status, json: body, headers });
const fail = (status, error, description) => json(status, { error, error_description: description });
const redirect = (location) => ({ status: 302, headers: { Location: location } });

/** The sign-in's return address when it is a plain-HTTP loopback address, else null: the code goes nowhere else. */
function loopbackReturn(text) {
  let u;
  try {
    u = new URL(text);
  } catch {
    return null;
  }
  if (u.protocol !== 'http:' || u.username || u.password) return null;
  return ['127.0.0.1', 'localhost', '[::1]'].includes(u.hostname) ? u : null;
}

function withQuery(returnUrl, params) {
  const u = new URL(returnUrl);
  for (const [k, v] of Object.entries(params)) u.searchParams.append(k, v);
  return u.href;
}

function mediaType(req) {
  return (req.headers['content-type'] ?? '').split(';')[0].trim().toLowerCase();
}

function bearer(req) {
  const m = /^Bearer +(\S+) *$/i.exec(req.headers.authorization ?? '');
  return m ? m[1] : null;
}

function approvalPage(pending, user) {
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Account service stand-in — sign in</title>
<style>
body{margin:0;min-height:100vh;display:grid;place-items:center;font:16px/1.5 system-ui,sans-serif}
main{padding:24px;max-width:28rem}label{display:block;margin:8px 0}input{width:100%;font:inherit}
code{word-break:break-all}button{font:inherit;margin:16px 8px 0 0;padding:4px 16px}
</style></head><body><main>
<h1>Sign in to Orlimo</h1>
<p>Stand-in account service. The app waits at <code>${esc(pending.returnUrl)}</code>.</p>
<form method="post" action="/api/auth/google/decide">
<input type="hidden" name="id" value="${esc(pending.id)}">
<label>Name <input name="name" value="${esc(user.name)}"></label>
<label>E-mail <input name="email" value="${esc(user.email)}"></label>
<button name="decision" value="approve">Approve</button><button name="decision" value="cancel">Cancel</button>
</form></main></body></html>
`;
}

/** Requests the service answers, by method and path; `call` names the call for faults and the request list. */
const ROUTES = {
  '/api/auth/google/start': { GET: ['start', 'signInStart'] },
  '/api/auth/google/decide': { POST: ['decide', 'signInDecide'] },
  '/api/apps/token': { POST: ['token', 'exchange'] },
  '/api/apps/orlimo/settings': { GET: ['fetch', 'fetchSettings'], PUT: ['push', 'pushSettings'] },
  '/api/auth/logout': { POST: ['logout', 'logout'] },
  '/_control/sign-in': { POST: ['control', 'controlSignIn'] },
  '/_control/settings': { POST: ['control', 'controlSettings'] },
  '/_control/revoke': { POST: ['control', 'controlRevoke'] },
  '/_control/faults': { POST: ['control', 'controlAddFault'], DELETE: ['control', 'controlClearFaults'] },
  '/_control/requests': { GET: ['control', 'controlRequests'], DELETE: ['control', 'controlClearRequests'] },
  '/_control/users': { GET: ['control', 'controlUsers'] },
};

/** The calls a fault can be injected into: the five the app makes. */
export const CALLS = ['start', 'token', 'fetch', 'push', 'logout'];

class AccountService {
  constructor({ dataFile, signIn = 'page', user = DEFAULT_USER }) {
    this.store = new Store(dataFile);
    this.signIn = { mode: signIn, user: { ...user } };
    this.codes = new Map();
    this.pending = new Map();
    this.faults = [];
    this.requests = [];
    this.seq = 0;
    this.stopping = new AbortController();
  }

  async handle(req, res) {
    const url = new URL(req.url, 'http://127.0.0.1');
    const route = ROUTES[url.pathname];
    const entry = {
      seq: ++this.seq,
      time: Date.now(),
      method: req.method,
      path: url.pathname,
      query: Object.fromEntries(url.searchParams),
      authorization: req.headers.authorization ?? null,
      contentType: req.headers['content-type'] ?? null,
      body: '',
      call: route?.[req.method]?.[0] ?? null,
      status: null,
      fault: null,
    };
    const control = url.pathname.startsWith('/_control/');
    // Tests read this list; their own control calls would only clutter it.
    if (!control) this.requests.push(entry);
    let answer;
    try {
      const body = await readBody(req);
      entry.body = body;
      if (body === null) answer = fail(413, 'too_large', `bodies are limited to ${BODY_LIMIT} bytes`);
      else if (control && !isLoopback(req.socket.remoteAddress)) answer = fail(403, 'forbidden', 'loopback only');
      else if (!route) answer = fail(404, 'not_found', `no such path: ${url.pathname}`);
      else if (!route[req.method]) {
        answer = fail(405, 'method_not_allowed', `${req.method} ${url.pathname}`);
        answer.headers = { Allow: Object.keys(route).join(', ') };
      } else {
        const [call, method] = route[req.method];
        answer = await this.withFault(call, entry, req, () => this[method]({ req, url, body }));
      }
    } catch (e) {
      if (this.stopping.signal.aborted) return;
      answer = fail(500, 'internal', e.message);
    }
    if (answer === null) {
      entry.status = 'abandoned';
      return;
    }
    entry.status = answer.status;
    send(res, answer);
  }

  /** Runs the call with the first fault queued for it applied; null when the client left during a delay. */
  async withFault(call, entry, req, run) {
    const i = this.faults.findIndex((f) => f.call === call);
    if (i < 0) return run();
    const fault = this.faults[i];
    if (fault.times !== undefined && --fault.times <= 0) this.faults.splice(i, 1);
    entry.fault = { ...fault, times: undefined };
    if (fault.delayMs) {
      await sleep(fault.delayMs, undefined, { signal: this.stopping.signal });
      // A client that gave up (its own time-out) must not see its request carried out later.
      if (req.socket.destroyed) return null;
    }
    if (fault.status >= 400) {
      return fault.body !== undefined
        ? { status: fault.status, text: fault.body }
        : fail(fault.status, 'injected', `fault injected into ${call}`);
    }
    const answer = await run();
    if (answer.status >= 400) return answer;
    const status = fault.status ?? answer.status;
    if (fault.body !== undefined) return { status, text: fault.body };
    if (answer.json) {
      const body = { ...answer.json, ...(fault.set ?? {}) };
      for (const k of fault.omit ?? []) delete body[k];
      return { ...answer, status, json: body };
    }
    return { ...answer, status };
  }

  // ---- the five calls -------------------------------------------------------------------------------------

  signInStart({ url }) {
    const q = url.searchParams;
    const returnUrl = loopbackReturn(q.get('return') ?? '');
    const challenge = q.get('challenge') ?? '';
    const appState = q.get('app_state');
    if (q.get('app') !== 'orlimo') return fail(400, 'invalid_request', 'app must be orlimo');
    if (!q.get('platform')) return fail(400, 'invalid_request', 'platform is missing');
    if (!returnUrl) return fail(400, 'invalid_request', 'return must be an http:// loopback address');
    if (!/^[A-Za-z0-9_-]{43}$/.test(challenge)) {
      return fail(400, 'invalid_request', 'challenge must be an S256 challenge (43 base64url characters)');
    }
    if (!appState) return fail(400, 'invalid_request', 'app_state is missing');
    const request = { returnUrl: returnUrl.href, challenge, appState };
    const { mode, user } = this.signIn;
    if (mode === 'page') {
      const id = randomBytes(16).toString('base64url');
      this.pending.set(id, { ...request, id, expires: Date.now() + CODE_LIFETIME_MS });
      return { status: 200, html: approvalPage({ ...request, id }, user) };
    }
    return redirect(this.decide(request, mode, user));
  }

  signInDecide({ req, body }) {
    if (mediaType(req) !== 'application/x-www-form-urlencoded') return fail(415, 'invalid_request', 'a form post');
    const form = new URLSearchParams(body);
    const pending = this.pending.get(form.get('id') ?? '');
    if (!pending || pending.expires < Date.now()) return fail(400, 'invalid_request', 'unknown or expired sign-in');
    this.pending.delete(pending.id);
    const decision = form.get('decision') === 'approve' ? 'approve' : 'cancel';
    const user = { name: form.get('name') ?? '', email: form.get('email') ?? '' };
    return { status: 303, headers: { Location: this.decide(pending, decision, user) } };
  }

  /** The address the browser goes back to: with a fresh code when approved, with an error when cancelled. */
  decide({ returnUrl, challenge, appState }, decision, user) {
    if (decision !== 'approve') return withQuery(returnUrl, { error: 'access_denied', app_state: appState });
    const userId = user.id ?? user.email;
    this.store.upsertUser(userId, user);
    const code = randomBytes(24).toString('base64url');
    this.codes.set(code, { challenge, userId, expires: Date.now() + CODE_LIFETIME_MS });
    return withQuery(returnUrl, { code, app_state: appState });
  }

  exchange({ req, body }) {
    const data = jsonBody(req, body);
    if (data.error) return data.error;
    const { code, verifier } = data.value;
    if (typeof code !== 'string' || typeof verifier !== 'string') {
      return fail(400, 'invalid_request', 'the body needs the strings code and verifier');
    }
    const grant = this.codes.get(code);
    // Spent on the first attempt, right or wrong: a code cannot be tried against many verifiers.
    this.codes.delete(code);
    if (!grant || grant.expires < Date.now()) return fail(400, 'invalid_grant', 'unknown, used or expired code');
    if (!/^[A-Za-z0-9._~-]{43,128}$/.test(verifier) || s256(verifier) !== grant.challenge) {
      return fail(400, 'invalid_grant', 'the verifier does not match the challenge');
    }
    const user = this.store.users[grant.userId];
    const token = this.store.issueToken(grant.userId);
    return json(200, { token, user: { name: user.name, email: user.email } });
  }

  fetchSettings({ req }) {
    const userId = this.authorised(req);
    if (userId === null) return unauthorised();
    return json(200, { settings: this.store.users[userId].settings ?? null });
  }

  pushSettings({ req, body }) {
    const userId = this.authorised(req);
    if (userId === null) return unauthorised();
    const data = jsonBody(req, body);
    if (data.error) return data.error;
    const keys = isObject(data.value) ? Object.keys(data.value) : [];
    if (keys.length !== 1 || keys[0] !== 'settings' || !isObject(data.value.settings)) {
      return fail(400, 'invalid_request', 'the body must be {"settings": {…}} and nothing else');
    }
    this.store.setSettings(userId, data.value.settings);
    return json(200, { settings: data.value.settings });
  }

  logout({ req }) {
    const token = bearer(req);
    if (token === null || !this.store.revokeToken(token)) return unauthorised();
    return { status: 204 };
  }

  authorised(req) {
    const token = bearer(req);
    return token === null ? null : this.store.userOfToken(token);
  }

  // ---- control ---------------------------------------------------------------------------------------------

  controlSignIn({ req, body }) {
    const data = jsonBody(req, body);
    if (data.error) return data.error;
    const { mode, user } = data.value ?? {};
    if (!SIGN_IN_MODES.includes(mode)) return fail(400, 'invalid_request', `mode is one of ${SIGN_IN_MODES}`);
    if (user !== undefined && !(isObject(user) && typeof user.name === 'string' && typeof user.email === 'string')) {
      return fail(400, 'invalid_request', 'user is {name, email[, id]}');
    }
    this.signIn = { mode, user: user ? { ...user } : this.signIn.user };
    return json(200, this.signIn);
  }

  controlSettings({ req, body }) {
    const data = jsonBody(req, body);
    if (data.error) return data.error;
    const { user, settings } = data.value ?? {};
    if (typeof user !== 'string' || !(settings === null || isObject(settings))) {
      return fail(400, 'invalid_request', 'the body is {user, settings: {…} or null}');
    }
    this.store.setSettings(user, settings);
    return json(200, { user, settings });
  }

  controlRevoke({ req, body }) {
    const data = jsonBody(req, body);
    if (data.error) return data.error;
    const { token, user } = data.value ?? {};
    if (typeof token === 'string') return json(200, { revoked: this.store.revokeToken(token) ? 1 : 0 });
    if (typeof user === 'string') return json(200, { revoked: this.store.revokeUser(user) });
    return fail(400, 'invalid_request', 'the body is {token} or {user}');
  }

  controlAddFault({ req, body }) {
    const data = jsonBody(req, body);
    if (data.error) return data.error;
    const f = data.value ?? {};
    const problem = faultProblem(f);
    if (problem) return fail(400, 'invalid_request', problem);
    this.faults.push({ ...f });
    return json(200, { faults: this.faults });
  }

  controlClearFaults() {
    this.faults = [];
    return json(200, { faults: [] });
  }

  controlRequests() {
    return json(200, { requests: this.requests });
  }

  controlClearRequests() {
    this.requests = [];
    return json(200, { requests: [] });
  }

  controlUsers() {
    return json(200, { users: this.store.listUsers() });
  }
}

function unauthorised() {
  return { ...fail(401, 'invalid_token', 'missing, unknown or revoked token'), headers: { 'WWW-Authenticate': 'Bearer' } };
}

function faultProblem(f) {
  if (!isObject(f) || !CALLS.includes(f.call)) return `call is one of ${CALLS}`;
  const known = ['call', 'status', 'delayMs', 'body', 'omit', 'set', 'times'];
  const extra = Object.keys(f).filter((k) => !known.includes(k));
  if (extra.length) return `unknown fault keys: ${extra}`;
  if (f.status !== undefined && !(Number.isInteger(f.status) && f.status >= 200 && f.status <= 599)) {
    return 'status is an HTTP status from 200 to 599';
  }
  if (f.delayMs !== undefined && !(Number.isInteger(f.delayMs) && f.delayMs >= 0)) return 'delayMs is whole ms';
  if (f.body !== undefined && typeof f.body !== 'string') return 'body is the text to answer instead';
  if (f.omit !== undefined && !(Array.isArray(f.omit) && f.omit.every((k) => typeof k === 'string'))) {
    return 'omit is a list of member names';
  }
  if (f.set !== undefined && !isObject(f.set)) return 'set is an object of members';
  if (f.times !== undefined && !(Number.isInteger(f.times) && f.times > 0)) return 'times is a positive count';
  return null;
}

/** The parsed JSON body of a request sent as application/json, or the answer that refuses it. */
function jsonBody(req, body) {
  if (mediaType(req) !== 'application/json') {
    return { error: fail(415, 'invalid_request', 'Content-Type must be application/json') };
  }
  try {
    return { value: JSON.parse(body) };
  } catch (e) {
    return { error: fail(400, 'invalid_request', `the body is not JSON: ${e.message}`) };
  }
}

function isLoopback(address) {
  return address === '127.0.0.1' || address === '::1' || address === '::ffff:127.0.0.1';
}

/** The whole body as UTF-8 text, or null past the limit. */
async function readBody(req) {
  const chunks = [];
  let size = 0;
  for await (const chunk of req) {
    size += chunk.length;
    if (size > BODY_LIMIT) return null;
    chunks.push(chunk);
  }
  return Buffer.concat(chunks).toString('utf8');
}

function send(res, { status, json: body, text, html, headers = {} }) {
  let payload = '';
  const h = { 'Cache-Control': 'no-store', ...headers };
  if (body !== undefined) {
    payload = JSON.stringify(body);
    h['Content-Type'] = 'application/json';
  } else if (html !== undefined) {
    payload = html;
    h['Content-Type'] = 'text/html; charset=utf-8';
  } else if (text !== undefined) {
    payload = text;
    h['Content-Type'] = 'text/plain; charset=utf-8';
  }
  if (status !== 204) h['Content-Length'] = Buffer.byteLength(payload);
  res.writeHead(status, h);
  res.end(status === 204 ? undefined : payload);
}

/** Calls to the control interface of a running stand-in at `base` (for tests in this or another process). */
export function controlClient(base) {
  async function call(method, name, body) {
    const res = await fetch(`${base}/_control/${name}`, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const data = await res.json();
    if (!res.ok) throw new Error(`control ${name}: ${res.status} ${data.error_description ?? ''}`);
    return data;
  }
  return {
    /** 'approve' or 'cancel' answers every following sign-in at once, 'page' asks a person; `user` signs in. */
    signIn: (mode, user) => call('POST', 'sign-in', { mode, user }),
    setSettings: (user, settings) => call('POST', 'settings', { user, settings }),
    revokeToken: async (token) => (await call('POST', 'revoke', { token })).revoked,
    revokeUser: async (user) => (await call('POST', 'revoke', { user })).revoked,
    /** { call, status?, delayMs?, body?, omit?, set?, times? } — see README.md. */
    fault: (fault) => call('POST', 'faults', fault),
    clearFaults: () => call('DELETE', 'faults'),
    requests: async () => (await call('GET', 'requests')).requests,
    clearRequests: () => call('DELETE', 'requests'),
    users: async () => (await call('GET', 'users')).users,
  };
}

/**
 * Starts the stand-in on 127.0.0.1 (`port` 0: a free port). Without `dataFile` it keeps its file in a
 * temporary folder removed by stop(). Resolves to { url, port, dataFile, control, stop }.
 */
export async function startAccountService({ port = 0, dataFile, signIn = 'page', user = DEFAULT_USER } = {}) {
  if (!SIGN_IN_MODES.includes(signIn)) throw new Error(`signIn is one of ${SIGN_IN_MODES}`);
  let tempDir = null;
  if (!dataFile) {
    tempDir = mkdtempSync(path.join(tmpdir(), 'orlimo-account-'));
    dataFile = path.join(tempDir, 'accounts.json');
  }
  const service = new AccountService({ dataFile, signIn, user });
  const server = http.createServer((req, res) => {
    service.handle(req, res).catch(() => res.destroy());
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const actual = server.address().port;
  const url = `http://127.0.0.1:${actual}`;
  let stopped = null;
  return {
    url,
    port: actual,
    dataFile: service.store.file,
    control: controlClient(url),
    /** Closes the server at once: delayed answers are dropped and open connections cut. */
    stop() {
      stopped ??= new Promise((resolve) => {
        service.stopping.abort();
        server.close(() => resolve());
        server.closeAllConnections();
      }).then(() => {
        if (tempDir) rmSync(tempDir, { recursive: true, force: true });
      });
      return stopped;
    },
  };
}
