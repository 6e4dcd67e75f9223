#!/usr/bin/env bash
# Runs every benchmark; each prints its own figures. Benchmarks never fail on a figure.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
shopt -s nullglob
for f in pages/bench/*.bench.mjs tests/cli/bench/*.bench.mjs tests/e2e/bench/*.bench.mjs; do
  echo "=== $f"
  node "$f" || status=1
done
exit $status
