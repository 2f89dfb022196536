#!/usr/bin/env bash
# Builds the shell's unit tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}/shell-sanitize
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root/shell" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" ${CMAKE_FLAGS:-} >/dev/null
# What the "unit" label runs: the two test programs and the server the asset-server test starts.
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target orvane_unit_tests orvane_access_tests orvane-fixture-asset-server
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir "$build" -L unit --output-on-failure -j 2
