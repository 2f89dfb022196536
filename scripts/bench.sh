#!/usr/bin/env bash
# The benchmarks (not tests: they print figures and budgets, and fail nothing):
#   asset serving per request, start-up against a fair bare window and Chromium, the script
#   budget per route, the backend's launch cost, streaming in Chromium and in the program, and
#   the recording rewrite on long real recordings and on damaged ones.
# Needs the build (make bench builds first). RUNS=<n> sets the rounds of the start-up bench
# (default 9; fewer for a quick look), STREAM_RUNS=<n> the runs per streaming case (default 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin_dir=${ORVANE_BIN_DIR:-$root/build/shell}
for exe in orvane-ai-bench orvane-ai-bench-crash bare-window asset-bench orvane-asset-server; do
  [[ -x $bin_dir/$exe ]] || { echo "bench: $bin_dir/$exe is missing; run make shell first" >&2; exit 1; }
done
"$bin_dir/asset-bench"
# Their own network namespace: the benches take 127.0.0.1:7001 without meeting anyone else's.
timeout 1800 bash "$root/scripts/netns.sh" /usr/bin/python3 "$root/shell/bench/bench.py" \
  --bin-dir "$bin_dir" --runs "${RUNS:-9}"
timeout 1800 bash "$root/scripts/netns.sh" /usr/bin/python3 "$root/shell/bench/stream_bench.py" \
  --bin-dir "$bin_dir" --runs "${STREAM_RUNS:-1}"
# Makes its own long recordings with ffmpeg and GStreamer (a minute or two).
timeout 1800 node "$root/frontend/tools/bench/webm-rewrite.mjs"
