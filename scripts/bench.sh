#!/usr/bin/env bash
# Start-up time and peak memory of the shell against a bare WebKitGTK window (not a test).
# Needs the build (make bench builds first). RUNS=<n> sets the runs per row (default 5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin_dir=${ORVANE_BIN_DIR:-$root/build/shell}
for exe in orvane-ai-bench bare-window; do
  [[ -x $bin_dir/$exe ]] || { echo "bench: $bin_dir/$exe is missing; run make shell first" >&2; exit 1; }
done
# Its own network namespace: the bench takes 127.0.0.1:7001 without meeting anyone else's.
exec timeout 600 bash "$root/scripts/netns.sh" /usr/bin/python3 "$root/shell/bench/bench.py" \
  --bin-dir "$bin_dir" --runs "${RUNS:-5}"
