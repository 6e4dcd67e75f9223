#!/usr/bin/env bash
# Runs the linters, then every test suite in turn, prints each runner's closing lines, and fails if any
# of them failed.
set -uo pipefail
cd "$(dirname "$0")/.."
failed=()
for suite in lint tools engine views native cli e2e package; do
  target="test-$suite"
  [ "$suite" = lint ] && target=lint
  echo "=== $suite tests"
  if make --no-print-directory "$target"; then
    echo "=== $suite: passed"
  else
    echo "=== $suite: FAILED"
    failed+=("$suite")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed."
