#!/usr/bin/env bash
# Runs every test layer after `make shell` has built everything. Each layer runs even when an
# earlier one failed; the script fails if any did.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD:-$root/build}

results=()
failed=0
layer() {
  local name=$1; shift
  echo
  echo "=== $name ==="
  local start=$SECONDS
  if "$@"; then
    results+=("ok    $name ($((SECONDS - start)) s)")
  else
    results+=("FAIL  $name ($((SECONDS - start)) s)")
    failed=$((failed + 1))
  fi
}

layer "lint" bash scripts/lint.sh
layer "clang-tidy" bash scripts/tidy.sh
layer "shell units" ctest --test-dir "$build/shell" -L unit --output-on-failure -j 2
layer "shell units (ASan+UBSan)" bash scripts/test-sanitize.sh
# Vitest's 5 s per test is a speed limit in disguise: on a busy machine the slower component
# tests (real crypto, many renders) run past it. Speed is for the benchmarks to measure.
layer "interface units" bash -c 'cd frontend && npx vitest run --testTimeout=60000'
layer "stand-in services" /usr/bin/python3 -m pytest -q services/backend/tests services/platform/tests
# The run command ends what it starts; the set-up's install check. They take 7001/7002.
layer "run and set-up scripts" bash scripts/netns.sh /usr/bin/python3 -m pytest -q -p no:cacheprovider scripts/tests
layer "browser" bash scripts/test-browser.sh
# Each end-to-end case puts itself in a network namespace of its own.
layer "shell end-to-end" ctest --test-dir "$build/shell" -L e2e -j 2 --output-on-failure

echo
echo "=== summary ==="
printf '%s\n' "${results[@]}"
passed=$((${#results[@]} - failed))
echo "layers: $passed passed, $failed failed"
exit $((failed > 0))
