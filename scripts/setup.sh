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
  # apt's and dpkg's progress lines go to a file, printed only when the install fails.
  apt_log=$(mktemp)
  if ! { "${sudo_cmd[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
      -o Dpkg::Use-Pty=0 "${missing[@]}"; } >"$apt_log" 2>&1; then
    cat "$apt_log"
    rm -f "$apt_log"
    exit 1
  fi
  echo "setup: installed $(grep -c '^Setting up ' "$apt_log" || true) packages"
  rm -f "$apt_log"
fi

# npm ci only when node_modules differs from the lock file. The local cache first: a slow
# registry then costs nothing for what was fetched before. On a terminal npm shows its bar; in a
# log, one line says what it fetched and what it took from the cache (all of npm's output is
# printed when it fails).
cd "$root/frontend"
if [[ -f package-lock.json ]]; then
  if ! reason=$(/usr/bin/python3 "$root/scripts/lockcheck.py" .); then
    echo "setup: npm ci ($reason)"
    if [[ -t 1 ]]; then
      npm ci --prefer-offline --no-audit --no-fund --progress
    else
      npm_log=$(mktemp)
      trap 'rm -f "$npm_log"' EXIT
      if ! npm ci --prefer-offline --no-audit --no-fund --loglevel=http --color=false >"$npm_log" 2>&1; then
        cat "$npm_log"
        exit 1
      fi
      fetched=$(grep -c 'npm http fetch .*(cache miss)' "$npm_log" || true)
      cached=$(grep -cE 'npm http fetch .*\(cache (hit|revalidated|stale)\)' "$npm_log" || true)
      echo "setup: npm ci: $(grep -oE 'added [0-9]+ packages?' "$npm_log" | tail -1 || echo 'done');" \
        "of its $((fetched + cached)) requests, $fetched went to the registry and $cached were answered from the cache"
    fi
  fi
fi
