// Writes src/ui/gen/tokens.js and src/ui/gen/icons.js from the tables in tools/ui-source/.
// The pages build calls the default export, which fails when the committed files differ from what the tables
// give; `node tools/gen-ui.mjs --write` rewrites them.
import { readFile, writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import * as TOKENS from './ui-source/tokens.mjs';
import * as ICONS from './ui-source/icons.mjs';

const PAGES = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const GEN = path.join(PAGES, 'src', 'ui', 'gen');
const header = (source) =>
  `// generated — edit the source: pages/tools/ui-source/${source}, then run \`node tools/gen-ui.mjs --write\` in pages/\n`;

// Single-quoted JS strings: the markup and the font stacks inside are full of double quotes.
const q = (s) => `'${s.replace(/[\\']/g, (c) => `\\${c}`).replace(/\n/g, '\\n')}'`;

// CSS needs quotes around family names with blanks in them.
const cssValue = (v) => (Array.isArray(v) ? v.map((f) => (/\s/.test(f) ? `"${f}"` : f)).join(', ') : v);
const declarations = (pairs) => pairs.map(([name, value]) => `--fw-${name}:${cssValue(value)};`);
const constant = (name, decls) => `export const ${name} =\n${decls.map((d) => `  ${q(d)}`).join(' +\n')};\n`;

export function tokensSource() {
  return header('tokens.mjs') +
    '// Design tokens as CSS declarations: BASE for every theme, LIGHT and DARK for the two themes.\n' +
    constant('BASE', declarations(TOKENS.BASE)) +
    constant('LIGHT', declarations(TOKENS.THEMED.map(([n, light]) => [n, light]))) +
    constant('DARK', declarations(TOKENS.THEMED.map(([n, , dark]) => [n, dark])));
}

const fixed = (x, decimals) => {
  const t = x.toFixed(decimals);
  return /^-0\.?0*$/.test(t) ? t.slice(1) : t;
};

/** The cog outline: tip arcs and root arcs joined by straight flanks, clockwise from the top tooth. */
export function cogPath({ cx, cy, teeth, tipRadius, tipHalfAngle, rootRadius, rootHalfAngle, decimals }) {
  // Angles are clockwise from straight up, in screen coordinates (y grows downwards).
  const pt = (r, deg) => {
    const a = (deg * Math.PI) / 180;
    return `${fixed(cx + r * Math.sin(a), decimals)} ${fixed(cy - r * Math.cos(a), decimals)}`;
  };
  const arc = (r) => `A${r} ${r} 0 0 1 `;
  const step = 360 / teeth;
  let d = `M${pt(rootRadius, -rootHalfAngle)}`;
  for (let i = 0; i < teeth; i++) {
    const axis = i * step;
    d += `L${pt(tipRadius, axis - tipHalfAngle)}`;
    d += `${arc(tipRadius)}${pt(tipRadius, axis + tipHalfAngle)}`;
    d += `L${pt(rootRadius, axis + rootHalfAngle)}`;
    d += `${arc(rootRadius)}${pt(rootRadius, axis + step - rootHalfAngle)}`;
  }
  return `${d}Z`;
}

/** The superellipse |x|^n + |y|^n = 1 scaled into the box, as a closed polygon of evenly spaced angles. */
export function tilePath({ center, radius, exponent, points, decimals }) {
  const e = 2 / exponent;
  const coord = (c) => center + radius * Math.sign(c) * Math.abs(c) ** e;
  const parts = [];
  for (let k = 0; k < points; k++) {
    const t = (k * 2 * Math.PI) / points;
    parts.push(`${k === 0 ? 'M' : 'L'}${fixed(coord(Math.cos(t)), decimals)} ${fixed(coord(Math.sin(t)), decimals)}`);
  }
  return `${parts.join('')}Z`;
}

function smallIcon({ size, viewBox, width, cap, join, shapes }) {
  const attrs = [`width="${size}"`, `height="${size}"`, `viewBox="${viewBox}"`, 'fill="none"',
    'stroke="currentColor"', `stroke-width="${width}"`];
  if (cap) attrs.push(`stroke-linecap="${cap}"`);
  if (join) attrs.push(`stroke-linejoin="${join}"`);
  const inner = shapes.map((s) => {
    if (s.cog) return `<path d="${cogPath(ICONS.COG)}"/>`;
    if (s.circle) return `<circle cx="${s.circle.cx}" cy="${s.circle.cy}" r="${s.circle.r}"/>`;
    return `<path d="${s.d}"${s.join ? ` stroke-linejoin="${s.join}"` : ''}/>`;
  }).join('');
  return `<svg ${attrs.join(' ')} aria-hidden="true">${inner}</svg>`;
}

function appIcon() {
  const { viewBox, gradient, gloss, face, hands } = ICONS.APP;
  const tile = tilePath(ICONS.TILE);
  const vertical = 'x1="0" y1="0" x2="0" y2="1"';
  return `<svg xmlns="http://www.w3.org/2000/svg" width="SIZE" height="SIZE" viewBox="${viewBox}" aria-hidden="true">` +
    `<defs><linearGradient id="ID-f" ${vertical}><stop offset="0" stop-color="${gradient.top}"/>` +
    `<stop offset="1" stop-color="${gradient.bottom}"/></linearGradient>` +
    `<linearGradient id="ID-g" ${vertical}>` +
    gloss.map((s) => `<stop offset="${s.offset}" stop-color="#FFFFFF" stop-opacity="${s.opacity}"/>`).join('') +
    '</linearGradient></defs>' +
    `<path d="${tile}" fill="url(#ID-f)"/><path d="${tile}" fill="url(#ID-g)"/>` +
    `<circle cx="${face.cx}" cy="${face.cy}" r="${face.r}" fill="${face.fill}"/>` +
    hands.rects.map((r) => `<rect x="${r.x}" y="${r.y}" width="${r.width}" height="${r.height}" rx="${r.rx}" fill="${hands.fill}"/>`).join('') +
    '</svg>';
}

export function iconsSource() {
  const entries = ICONS.SMALL.map((i) => `  ${i.key}: ${q(smallIcon(i))},`).join('\n');
  return header('icons.mjs') +
    '// Small inline icons by key, in the colour of the surrounding text.\n' +
    `export const ICONS = Object.freeze({\n${entries}\n});\n` +
    '// The app icon with the placeholders SIZE (pixels) and ID (prefix of its gradient ids).\n' +
    `export const APP_ICON =\n  ${q(appIcon())};\n`;
}

const OUTPUTS = [
  ['tokens.js', tokensSource],
  ['icons.js', iconsSource],
];

export default async function genUi({ write = process.argv.includes('--write') } = {}) {
  const stale = [];
  for (const [name, make] of OUTPUTS) {
    const file = path.join(GEN, name);
    const want = make();
    const have = await readFile(file, 'utf8').catch(() => null);
    if (have === want) continue;
    if (write) await writeFile(file, want);
    else stale.push(path.relative(PAGES, file));
  }
  if (stale.length) {
    throw new Error(`${stale.join(' and ')} out of date with tools/ui-source/: run \`node tools/gen-ui.mjs --write\` in pages/ and commit the result`);
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  await genUi();
}
