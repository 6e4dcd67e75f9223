import { test } from 'node:test';
import assert from 'node:assert/strict';
import { esc } from '../../src/ui/dom.js';

test('esc replaces the five markup characters and nothing else', () => {
  const CASES = [
    [null, ''],
    [undefined, ''],
    ['', ''],
    [0, '0'],
    [false, 'false'],
    [12n, '12'],
    [`a&b<c>d"e'f`, 'a&amp;b&lt;c&gt;d&quot;e&#39;f'],
    ['&amp;', '&amp;amp;'],
    ['北京 — “x” ‹y› \u2212 \n\t', '北京 — “x” ‹y› \u2212 \n\t'],
    ['<img src=x onerror="alert(1)">', '&lt;img src=x onerror=&quot;alert(1)&quot;&gt;'],
  ];
  for (const [input, want] of CASES) assert.equal(esc(input), want, String(input));
});
