// Builds the pages into ../web: each page's .html copied, its script bundled into one file beside it;
// and convert.js, the engine bundle that `orlimo convert` runs in JavaScriptCore.
import { build } from 'esbuild';
import { copyFile, mkdir, access, readFile, writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.resolve(here, '..', 'web');
const PAGES = ['card', 'popup', 'welcome'];

const exists = (p) => access(p).then(() => true, () => false);

await mkdir(out, { recursive: true });

// Generated modules come first: the zone data from the system's time-zone database (written at every
// build), and the design tokens and icons (committed; the build fails when they are stale).
for (const tool of ['gen-zones.mjs', 'gen-ui.mjs']) {
  const file = path.join(here, 'tools', tool);
  if (await exists(file)) await (await import(file)).default();
}

const entries = [];
for (const page of PAGES) {
  const html = path.join(here, `${page}.html`);
  if (await exists(html)) await copyFile(html, path.join(out, `${page}.html`));
  const entry = path.join(here, 'src', 'desktop', `${page}.js`);
  if (await exists(entry)) entries.push({ in: entry, out: page });
}
const options = {
  outdir: out,
  bundle: true,
  format: 'iife',
  // WebKitGTK 2.50's JavaScriptCore handles ES2022 (BigInt, lookbehind, class fields).
  target: 'es2022',
  minify: true,
  legalComments: 'none',
  logLevel: 'warning',
};
if (entries.length) {
  const result = await build({ ...options, entryPoints: entries });
  if (result.warnings.length) process.exitCode = 1;
}

// The engine for `orlimo convert`, which the binary runs in a fresh JavaScriptCore context on every run,
// where parsing it is most of the run. Its zone data comes from the binary (src/cli/zone-data.js), not
// as string literals. It is a script rather than a function called once: JavaScriptCore parses such a
// function's body twice, once to check it and again to run it. Strict, as its modules are, so that a
// top-level name taken by a read-only global (NaN, undefined) fails loudly rather than silently.
const zoneData = {
  name: 'zone-data',
  setup(b) {
    b.onResolve({ filter: /\/gen\/zones-data\.js$/ }, () => ({ path: path.join(here, 'src', 'cli', 'zone-data.js') }));
  },
};
const cli = await build({
  ...options,
  entryPoints: [{ in: path.join(here, 'src', 'cli', 'convert.js'), out: 'convert' }],
  format: 'esm',
  banner: { js: '"use strict";' },
  plugins: [zoneData],
});
if (cli.warnings.length) process.exitCode = 1;
// The lines src/cli/zone-data.js reads, in its order.
const z = await import('./src/engine/gen/zones-data.js');
const zoneLines = [z.VERSION, z.ALPHA, String(z.EPOCH_BASE), z.ZONES, z.ZONE_TABLE, z.LINKS, z.SHORT_NAMES, ...z.TABLES];
if (zoneLines.some((l) => l.includes('\n'))) throw new Error('a zone data line holds a line break');
await writeFile(path.join(out, 'convert-zones.txt'), zoneLines.join('\n'));

// JavaScriptCore keeps a source with any character beyond ASCII in two bytes a character, which makes
// parsing the engine bundle, most of a short `orlimo convert`, a fifth slower. esbuild escapes strings
// but leaves regular expression literals as written; every such character is written as its \u escape,
// which means the same in a string, a pattern (with or without the u flag) and a name.
const engine = path.join(out, 'convert.js');
if (await exists(engine)) {
  const text = await readFile(engine, 'utf8');
  const escaped = text.replace(/[\u0080-\uffff]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
  if (escaped !== text) await writeFile(engine, escaped);
}

