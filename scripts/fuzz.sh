#!/usr/bin/env bash
# Runs every libFuzzer target of the sanitizer build (scripts/test-sanitize.sh build makes them)
# side by side, each from its seeds in shell/tests/fuzz/corpus/<target>:
#   fuzz.sh                     20,000 inputs each, as make test does (seconds on a quiet machine,
#                               a minute or so under the sanitizers on two busy cores)
#   FUZZ_RUNS=1000000 fuzz.sh   that many inputs each (make fuzz)
#   FUZZ_SECONDS=60 fuzz.sh     for that long each instead
# New inputs that reach new code go to build/fuzz/<target>/corpus, never into the repository.
# A crash fails the run and prints the input (base64 and hex) and how to replay it.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
bin=$build/shell-sanitize
work=$build/fuzz
seeds=$root/shell/tests/fuzz/corpus

targets=()
for exe in "$bin"/fuzz_*; do
  [[ -x $exe ]] && targets+=("$exe")
done
if ((${#targets[@]} == 0)); then
  echo "fuzz: no fuzz targets in $bin; run scripts/test-sanitize.sh build first" >&2
  exit 1
fi

if [[ -n ${FUZZ_SECONDS:-} ]]; then
  limit=(-max_total_time="$FUZZ_SECONDS")
  echo "fuzz: ${#targets[@]} targets, $FUZZ_SECONDS s each"
else
  limit=(-runs="${FUZZ_RUNS:-20000}")
  echo "fuzz: ${#targets[@]} targets, ${FUZZ_RUNS:-20000} inputs each"
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for exe in "${targets[@]}"; do
  name=$(basename "$exe")
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name/corpus"
  [[ -d $seeds/$name ]] || echo "fuzz: $name has no seeds in $seeds/$name; it starts from nothing"
  # -timeout: one input that runs for two minutes is a hang, and a finding (an input takes
  # milliseconds, also under the sanitizers on a busy machine).
  "$exe" "${limit[@]}" -timeout=120 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$name/" "$work/$name/corpus" "$seeds/$name" >"$work/$name/log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  name=$(basename "${targets[$i]}")
  rc=0
  wait "${pids[$i]}" || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name/log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$name/log")
  if ((rc == 0)); then
    echo "fuzz: $name: ${runs:-?} inputs (${speed:-?} a second), no crash"
    continue
  fi
  status=1
  echo "fuzz: $name FAILED (exit $rc) after ${runs:-?} inputs; the end of its log:"
  tail -n 60 "$work/$name/log" | sed 's/^/  /'
  for input in "$work/$name"/crash-* "$work/$name"/leak-* "$work/$name"/timeout-* "$work/$name"/oom-*; do
    [[ -f $input ]] || continue
    echo "fuzz: the input $input ($(stat -c %s "$input") bytes):"
    echo "  base64: $(base64 -w 0 "$input")"
    echo "  hex:    $(od -An -v -tx1 "$input" | tr -d ' \n' | head -c 8192)"
    echo "  replay: $bin/$name $input"
  done
done
exit $status
