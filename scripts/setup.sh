#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine; skips what is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

wanted=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  wanted+=("$pkg")
done < "$root/scripts/apt-packages.txt"
# One query for all of them; a package dpkg has never heard of is missing too.
declare -A installed=()
while read -r pkg; do
  installed[$pkg]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null | awk '/ install ok installed$/ {print $1}')
missing=()
for pkg in "${wanted[@]}"; do
  [[ -n ${installed[$pkg]:-} ]] || missing+=("$pkg")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when node_modules differs from the lock file. The local cache first: a slow
# registry then costs nothing for what was fetched before. Progress is npm's bar on a terminal
# and one line per download in a log.
cd "$root/frontend"
if [[ -f package-lock.json ]]; then
  if ! reason=$(/usr/bin/python3 "$root/scripts/lockcheck.py" .); then
    echo "setup: npm ci ($reason)"
    progress=(--progress)
    [[ -t 1 ]] || progress=(--loglevel=http)
    npm ci --prefer-offline --no-audit --no-fund "${progress[@]}"
  fi
fi
