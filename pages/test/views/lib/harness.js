// Browser harness for the view tests: the real page modules, bundled with esbuild, served over a loopback
// HTTP server, and run in Debian's headless Chromium through playwright-core.
//
// API
//   useHarness()               Call once at the top of a test file. Registers node:test before/after hooks
//                              that start one browser (and one server) for the file and close both at the end.
//                              Returns { open, screenshot, harness }.
//   await launch()             The same without hooks: resolves to a Harness; call harness.close() yourself.
//   harness.open(opts)         A fresh browser context (own storage, permissions, colour scheme) with one page
//                              that has loaded the test page. Resolves to the playwright Page, with
//                              page.errors: the uncaught errors and console errors seen so far (Error objects).
//     opts.modules             { name: 'src/ui/picker.js', … }: modules (paths relative to pages/) bundled into
//                              the page; each module's exports are on window.t[name]
//                              (await page.evaluate(() => t.picker.mountPicker(…))).
//     opts.html                body markup (default: a single <div id="root"></div>)
//     opts.css                 style text put in the head
//     opts.htmlAttrs           attributes of the <html> element as text, e.g. 'data-theme="light"'
//     opts.colorScheme         'light' (default) or 'dark': the prefers-color-scheme the page sees
//     opts.viewport            { width, height } (default 480 × 640)
//     opts.permissions         playwright permission names, e.g. ['clipboard-read', 'clipboard-write']
//     opts.secure              false: serve from a host that is not loopback by name (insecure.test, mapped
//                              to 127.0.0.1), so the page is not a secure context (no navigator.clipboard).
//     opts.timezoneId          the zone the browser reports as the computer's (default 'UTC')
//     opts.locale              the page language (default 'en-US')
//   harness.screenshot(target, name, opts)
//                              Saves a PNG of a Page or Locator as build/screens/<name>.png at the repository
//                              root and resolves to its path.
//   harness.close()            Closes every context, the browser and the server.
import { before, after } from 'node:test';
import { createServer } from 'node:http';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { build } from 'esbuild';
import { chromium } from 'playwright-core';

const PAGES_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const SCREENS_DIR = path.resolve(PAGES_DIR, '..', 'build', 'screens');

const CHROMIUM = '/usr/bin/chromium';
const INSECURE_HOST = 'insecure.test';
const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  // Lets a test reach the loopback server under a name that is not "potentially trustworthy".
  `--host-resolver-rules=MAP ${INSECURE_HOST} 127.0.0.1`,
];

const bundleCache = new Map();

/** Bundles the named modules (paths relative to pages/) into one script that puts their exports on window.t. */
export async function bundleModules(modules) {
  const key = JSON.stringify(modules);
  if (!bundleCache.has(key)) {
    const names = Object.keys(modules);
    const contents = names
      .map((name, i) => `import * as m${i} from ${JSON.stringify(path.resolve(PAGES_DIR, modules[name]))};`)
      .concat(`window.t = { ${names.map((name, i) => `${JSON.stringify(name)}: m${i}`).join(', ')} };`)
      .join('\n');
    bundleCache.set(key, build({
      stdin: { contents, resolveDir: PAGES_DIR, sourcefile: 'view-test-entry.js', loader: 'js' },
      bundle: true,
      write: false,
      format: 'iife',
      target: 'es2022',
      sourcemap: 'inline',
      logLevel: 'silent',
    }).then((r) => r.outputFiles[0].text));
  }
  return bundleCache.get(key);
}

function pageHtml({ html = '<div id="root"></div>', css = '', htmlAttrs = '' }) {
  return `<!doctype html><html lang="en" ${htmlAttrs}><head><meta charset="utf-8"><link rel="icon" href="data:,"><title>view test</title>` +
    `<style>${css}</style></head><body>${html}<script src="test.js"></script></body></html>`;
}

// Serves each opened page under its own path prefix from memory.
async function startServer() {
  const files = new Map();
  const server = createServer((req, res) => {
    const body = files.get(new URL(req.url, 'http://x').pathname);
    if (body === undefined) {
      res.writeHead(404).end();
      return;
    }
    const type = req.url.endsWith('.js') ? 'text/javascript' : 'text/html';
    res.writeHead(200, { 'content-type': `${type}; charset=utf-8`, 'cache-control': 'no-store' }).end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { files, port: server.address().port, close: () => new Promise((r) => server.close(r)) };
}

export async function launch() {
  const server = await startServer();
  let browser;
  try {
    browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  } catch (e) {
    await server.close();
    throw e;
  }
  const contexts = new Set();
  let serial = 0;

  return {
    browser,

    async open(opts = {}) {
      const id = ++serial;
      server.files.set(`/${id}/`, pageHtml(opts));
      server.files.set(`/${id}/test.js`, await bundleModules(opts.modules || {}));
      const context = await browser.newContext({
        viewport: opts.viewport || { width: 480, height: 640 },
        colorScheme: opts.colorScheme || 'light',
        timezoneId: opts.timezoneId || 'UTC',
        locale: opts.locale || 'en-US',
        permissions: opts.permissions || [],
      });
      contexts.add(context);
      context.on('close', () => contexts.delete(context));
      const page = await context.newPage();
      page.errors = [];
      page.on('pageerror', (e) => page.errors.push(e));
      page.on('console', (m) => { if (m.type() === 'error') page.errors.push(new Error(m.text())); });
      const host = opts.secure === false ? INSECURE_HOST : '127.0.0.1';
      await page.goto(`http://${host}:${server.port}/${id}/`);
      return page;
    },

    async screenshot(target, name, opts = {}) {
      await mkdir(SCREENS_DIR, { recursive: true });
      const file = path.join(SCREENS_DIR, `${name}.png`);
      await target.screenshot({ path: file, animations: 'disabled', ...opts });
      return file;
    },

    async close() {
      for (const c of [...contexts]) await c.close().catch(() => {});
      await browser.close().catch(() => {});
      await server.close();
    },
  };
}

/** One browser for the whole test file, started before its first test and closed after its last. */
export function useHarness() {
  let harness;
  before(async () => { harness = await launch(); });
  after(async () => { await harness?.close(); });
  return {
    open: (opts) => harness.open(opts),
    screenshot: (target, name, opts) => harness.screenshot(target, name, opts),
    get harness() { return harness; },
  };
}
