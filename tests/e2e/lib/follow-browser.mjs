// The test browser's "load the page" step: follows `url` through its redirects as a browser would and
// appends where it ended to the visits file as one JSON line. Usage: follow-browser.mjs URL FILE
import { appendFileSync } from 'node:fs';

const [url, file] = process.argv.slice(2);
let visit;
try {
  const res = await fetch(url, { redirect: 'follow', signal: AbortSignal.timeout(30000) });
  visit = { url, final: res.url, status: res.status, body: await res.text() };
} catch (e) {
  visit = { url, error: String(e.cause ?? e) };
}
appendFileSync(file, `${JSON.stringify(visit)}\n`);
