#!/usr/bin/env bash
# Quick static checks of every part: interface types, lint and format; the stand-ins' syntax and
# imports; the shell's format. Fails on the first finding of any of them.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
step() { echo "--- $1"; shift; "$@" || status=1; }

cd "$root/frontend"
step "tsc" npx tsc --noEmit -p tsconfig.json
step "eslint" npx eslint . --max-warnings 0
step "prettier" npx prettier --check --log-level warn .

cd "$root"
py_files=$(git ls-files 'services/*.py' 'shell/*.py' 'scripts/*.py' 'frontend/tools/*.py' 2>/dev/null)
if [[ -n $py_files ]]; then
  step "py_compile" /usr/bin/python3 -m py_compile $py_files
  step "pyflakes" /usr/bin/python3 -m pyflakes $py_files
fi

if [[ -f shell/.clang-format ]]; then
  cpp_files=$(git ls-files 'shell/*.cpp' 'shell/*.h' 'shell/*.hpp')
  [[ -n $cpp_files ]] && step "clang-format" clang-format --dry-run --Werror $cpp_files
fi
exit $status
