// Renders the PNG icons from orlimo.svg with headless Chromium: node icons/render.mjs
// (tray 36×36, window 32×32). Run after changing the SVG and commit the PNGs.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
// playwright-core is installed with the pages' packages.
const { chromium } = createRequire(path.join(here, '..', 'pages', 'package.json'))('playwright-core');
const svg = await readFile(path.join(here, 'orlimo.svg'), 'utf8');
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
for (const size of [36, 32]) {
  const page = await browser.newPage({ viewport: { width: size, height: size }, deviceScaleFactor: 1 });
  const sized = svg.replace('width="64" height="64"', `width="${size}" height="${size}"`);
  await page.setContent(`<html><body style="margin:0;background:transparent">${sized}</body></html>`);
  await page.screenshot({ path: path.join(here, `orlimo-${size}.png`), omitBackground: true });
  await page.close();
}
await browser.close();
