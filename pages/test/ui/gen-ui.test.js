import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import genUi, { tokensSource, iconsSource, cogPath, tilePath } from '../../tools/gen-ui.mjs';
import { COG, TILE } from '../../tools/ui-source/icons.mjs';

const gen = (name) => readFile(new URL(`../../src/ui/gen/${name}`, import.meta.url), 'utf8');

test('the committed generated modules match their source tables', async () => {
  assert.equal(await gen('tokens.js'), tokensSource());
  assert.equal(await gen('icons.js'), iconsSource());
  await genUi({ write: false });
  assert.match(await gen('tokens.js'), /^\/\/ generated — edit the source/);
});

test('the cog outline: eight teeth of tip arc, flank, root arc, from the top tooth clockwise', () => {
  const d = cogPath(COG);
  assert.ok(d.startsWith('M8.19 4.07L8.49 1.84A8.3 8.3 0 0 1 11.51 1.84L11.81 4.07A6.2 6.2 0 0 1 '), d);
  assert.equal(d.match(/A8\.3 /g).length, 8);
  assert.equal(d.match(/A6\.2 /g).length, 8);
  // The last root arc comes back to the start, and every point has two decimals.
  assert.ok(d.endsWith('A6.2 6.2 0 0 1 8.19 4.07Z'), d);
  for (const n of d.replace(/A\S+ \S+ 0 0 1 /g, ' ').match(/[\d.]+/g)) assert.match(n, /^\d+\.\d\d$/);
});

test('the tile: 240 points of the exponent-5 superellipse, three decimals', () => {
  const d = tilePath(TILE);
  const points = d.slice(0, -1).split(/(?=[ML])/);
  assert.equal(points.length, 240);
  assert.equal(points[0], 'M24.000 12.000');
  assert.ok(d.endsWith('Z'));
  // Quarter turns land on the box's edges; 45° sits at 12 + 12 × (√½)^0.4.
  assert.equal(points[60], 'L12.000 24.000');
  assert.equal(points[120], 'L0.000 12.000');
  assert.equal(points[180], 'L12.000 0.000');
  const c = (12 + 12 * Math.SQRT1_2 ** 0.4).toFixed(3);
  assert.equal(points[30], `L${c} ${c}`);
});
