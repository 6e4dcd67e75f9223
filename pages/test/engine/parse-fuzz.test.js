// The start of the seeded parse fuzz of `make fuzz` (tools/fuzz-parse.mjs): the same calls, 20,000 of them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fuzzParse } from '../../tools/fuzz-parse.mjs';

test('20,000 fuzzed parse calls: no throw, every answer null or well formed', () => {
  const r = fuzzParse({ calls: 20000 });
  assert.deepEqual(r.problems, []);
  assert.equal(r.throws + r.bad, 0);
  // The generator still reaches the recognisers, not only the null answer.
  assert.ok(r.results > 1000 && r.confident > 100, JSON.stringify({ results: r.results, confident: r.confident }));
});
