#!/usr/bin/env bash
# One clang build with AddressSanitizer and UndefinedBehaviorSanitizer (and libFuzzer's coverage)
# serves the shell's unit tests and the fuzz targets (scripts/fuzz.sh runs those).
#   test-sanitize.sh build   configure and build build/shell-sanitize
#   test-sanitize.sh units   run the unit tests of that build
#   test-sanitize.sh         both
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}/shell-sanitize
what=${1:-all}

configure_and_build() {
  # A directory configured by another generator or compiler is made again rather than mixed.
  if [[ -f $build/CMakeCache.txt ]] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build/CMakeCache.txt"; then
    echo "sanitize: $build was configured otherwise; configuring it afresh"
    rm -rf "$build"
  fi
  echo "sanitize: configuring $build (clang, ASan+UBSan, fuzz targets)"
  CC=clang CXX=clang++ cmake -G Ninja -S "$root/shell" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DORVANE_FUZZ=ON \
    -DCMAKE_C_FLAGS="-O1 -fno-omit-frame-pointer -fno-sanitize-recover=all" \
    -DCMAKE_CXX_FLAGS="-O1 -fno-omit-frame-pointer -fno-sanitize-recover=all" >/dev/null
  # What the "unit" label runs (the test programs and the server the asset-server test starts),
  # and the fuzz targets. Ninja prints a line per step, so the build is never silent for long.
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target orvane_unit_tests orvane_access_tests \
    orvane-fixture-asset-server fuzz-targets
}

run_units() {
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # The GTK layer's units need WebKit and are not part of this build. Each case's limit is its
  # TIMEOUT property (shell/CMakeLists.txt).
  ctest --test-dir "$build" -L unit -E '^orvane_app_tests' --output-on-failure -j 2
}

case $what in
  build) configure_and_build ;;
  units) run_units ;;
  all) configure_and_build && run_units ;;
  *) echo "usage: $0 [build|units]" >&2; exit 2 ;;
esac
