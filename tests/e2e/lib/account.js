// Helpers for the account tests: the app pointed at a stand-in account service, the account file, and
// the check that no secret leaks into the trace, the other output or the log.
import assert from 'node:assert/strict';
import { readFile, writeFile, mkdir, stat, readdir } from 'node:fs/promises';
import path from 'node:path';
import { probe, probeOf } from './desktop.js';

export const PAGES = ['card', 'popup', 'welcome'];

/** A home that is not on its first run (no welcome window), holding `settings`. */
export async function accountHome(desk, settings = {}) {
  const home = await desk.makeHome();
  await mkdir(path.dirname(home.settingsFile), { recursive: true });
  await writeFile(home.settingsFile, JSON.stringify(settings, null, 2));
  home.accountFile = path.join(path.dirname(home.settingsFile), 'account.json');
  return home;
}

/** Launches the app on the probe pages against `base` and waits for the three pages. */
export async function launchAgainst(desk, home, base, env = {}) {
  const webDir = await desk.webDir('spine');
  const app = desk.launch({ home, webDir, env: { ORLIMO_ACCOUNT_BASE: base, ...env } });
  // A loaded machine can take a while to start three webviews.
  for (const page of PAGES) await app.waitFor(probe('loaded', page), { timeout: 30000 });
  return app;
}

/** The account file's text, or null when there is none. */
export const accountText = (home) => readFile(home.accountFile, 'utf8').catch(() => null);

export async function accountMode(home) {
  return (await stat(home.accountFile)).mode & 0o777;
}

/** The `account` event payloads each page reported since `since`. */
export function accountEvents(app, since = 0) {
  return app
    .lines(probe('event'), since)
    .map(probeOf)
    .filter((p) => p.event === 'account')
    .map((p) => ({ page: p.page, payload: p.payload }));
}

/** Waits until every page has seen an `account` event with `payload` after `since`. */
export async function waitAccountEverywhere(app, payload, since = 0) {
  for (const page of PAGES) {
    await app.waitFor(
      (l) => {
        const p = probeOf(l);
        return p?.probe === 'event' && p.event === 'account' && p.page === page &&
          JSON.stringify(p.payload) === JSON.stringify(payload);
      },
      { since },
    );
  }
}

/** Asserts that none of `secrets` appears in the app's trace, its other output or its log files. */
export async function assertNoSecrets(app, home, secrets) {
  const logs = await readdir(home.logDir).catch(() => []);
  const logText = (await Promise.all(logs.map((f) => readFile(path.join(home.logDir, f), 'utf8')))).join('\n');
  const seen = [JSON.stringify(app.trace), app.output.join('\n'), logText].join('\n');
  for (const s of secrets.filter(Boolean)) assert.ok(!seen.includes(s), 'a secret reached the trace, output or log');
}

/** The exchange's token and verifier as the stand-in saw them (its request list keeps them). */
export async function signInSecrets(svc) {
  const requests = await svc.control.requests();
  const out = [];
  for (const r of requests.filter((r) => r.call === 'token')) out.push(JSON.parse(r.body).verifier);
  for (const r of requests.filter((r) => r.authorization)) out.push(r.authorization.replace(/^Bearer /, ''));
  return out;
}

/** A command's outcome from desk.call without the driver's job id: { ok, value } or { ok, error }. */
export const answer = ({ ok, value, error }) => (ok ? { ok, value } : { ok, error });
