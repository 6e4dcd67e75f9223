#!/usr/bin/env bash
# Runs every benchmark; each prints its own figures. Benchmarks never fail on a figure.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
# The general-purpose parsers the engine is compared with: npm packages of their own, not needed by
# `make test`. Without the registry the comparison prints the engine alone.
if [ ! -d pages/bench/peers/node_modules ]; then
  (cd pages/bench/peers && npm ci --no-audit --no-fund --loglevel=error) || echo "(the peers could not be installed)"
fi
shopt -s nullglob
for f in pages/bench/*.bench.mjs tests/cli/bench/*.bench.mjs tests/e2e/bench/*.bench.mjs; do
  echo "=== $f"
  node "$f" || status=1
done
exit $status
