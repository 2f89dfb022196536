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
# A line per file as it is done (with its findings under it), so a long run is never silent.
files=$(git ls-files 'shell/src/*.cpp' 'shell/tools/*.cpp')
echo "tidy: $(wc -w <<<"$files") files, ${JOBS:-$(nproc)} at a time"
# shellcheck disable=SC2016
xargs -P "${JOBS:-$(nproc)}" -n 1 sh -c 'out=$(clang-tidy -p "$0" --quiet "$1" 2>/dev/null); printf "tidy: %s\n%s" "$1" "${out:+$out
}"' "$db" <<<"$files" | tee "$findings"
if grep -qE '(warning|error):' "$findings"; then exit 1; fi
