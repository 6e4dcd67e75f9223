#!/usr/bin/env bash
# Runs every test suite in turn, prints each runner's closing lines, and fails if any suite failed.
set -uo pipefail
cd "$(dirname "$0")/.."
failed=()
for suite in tools engine views native e2e package; do
  echo "=== $suite tests"
  if make --no-print-directory "test-$suite"; then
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
