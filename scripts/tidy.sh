#!/usr/bin/env bash
# clang-tidy over the shell's sources with shell/.clang-tidy, against the compile commands of the
# main build (make shell writes them). Slower than the lint step, so it runs with the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
db=${BUILD:-$root/build}/shell
[[ -f $db/compile_commands.json ]] || { echo "tidy: no $db/compile_commands.json; run make shell first" >&2; exit 1; }
cd "$root"
git ls-files 'shell/src/*.cpp' 'shell/tools/*.cpp' |
  xargs -P "$(nproc)" -n 1 clang-tidy -p "$db" --quiet 2>/dev/null |
  tee /dev/stderr | { ! grep -qE '(warning|error):'; }
