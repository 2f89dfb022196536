#!/usr/bin/env bash
# clang-tidy over the shell's sources with shell/.clang-tidy, against the compile commands of the
# main build (make shell writes them). Slower than the lint step, so it runs with the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
db=${BUILD:-$root/build}/shell
[[ -f $db/compile_commands.json ]] || { echo "tidy: no $db/compile_commands.json; run make shell first" >&2; exit 1; }
cd "$root"
# The findings go to our own stdout as they come and to a file for the verdict: reopening the
# caller's streams (tee /dev/stderr) would truncate a log they are redirected to.
findings=$(mktemp)
trap 'rm -f "$findings"' EXIT
git ls-files 'shell/src/*.cpp' 'shell/tools/*.cpp' |
  xargs -P "${JOBS:-$(nproc)}" -n 1 clang-tidy -p "$db" --quiet 2>/dev/null | tee "$findings"
if grep -qE '(warning|error):' "$findings"; then exit 1; fi
