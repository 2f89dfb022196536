#!/usr/bin/env bash
# Opens the program (make run builds it first). The platform stand-in is started in development
# mode (the SMS code shows in the login dialog, payments complete by themselves) when nothing
# listens on 127.0.0.1:7002, and stopped afterwards; the program's supervisor takes care of the
# generation backend. Without a display the program runs under Xvfb, on the first free display
# or on RUN_DISPLAY (e.g. RUN_DISPLAY=:7), a screenshot of the window is saved once the page has
# loaded (build/run/screenshot.png), and it keeps running until Ctrl-C; RUN_ONCE=1 ends it after
# the screenshot. Ctrl-C, SIGTERM and SIGHUP end every process started here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${ORVANE_PROGRAM:-$root/build/shell/orvane-ai}
[[ -x $program ]] || { echo "run: $program is missing; run make build first" >&2; exit 1; }

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Each child is started under `setpriv --pdeathsig TERM`, so the kernel ends it should this script
# die without running its traps (SIGKILL).
children=()
stop_children() {
  local pid
  for pid in "${children[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${children[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  children=()
}
on_signal() {
  trap '' INT TERM HUP
  echo "run: stopping" >&2
  stop_children
  exit "$1"
}
trap 'on_signal 130' INT
trap 'on_signal 143' TERM
trap 'on_signal 129' HUP
trap stop_children EXIT

platform=$root/services/platform/server.py
if listening 7002; then
  echo "run: something already listens on 127.0.0.1:7002; using it"
elif [[ -f $platform ]]; then
  echo "run: starting the platform stand-in on 127.0.0.1:7002 (development mode)"
  (cd "$root/services/platform" && exec setpriv --pdeathsig TERM -- /usr/bin/python3 "$platform" --dev) &
  children+=($!)
  for _ in $(seq 100); do listening 7002 && break; sleep 0.1; done
  listening 7002 || echo "run: the platform stand-in did not come up; the platform pages will show errors" >&2
else
  echo "run: no platform stand-in ($platform is absent); the platform pages will show errors"
fi

if [[ -z ${RUN_DISPLAY:-} && ( -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ) ]]; then
  setpriv --pdeathsig TERM -- "$program" &
else
  args=(--program "$program" --screenshot "$root/build/run/screenshot.png")
  [[ ${RUN_ONCE:-0} == 1 ]] && args+=(--once)
  [[ -n ${RUN_DISPLAY:-} ]] && args+=(--display "$RUN_DISPLAY")
  setpriv --pdeathsig TERM -- /usr/bin/python3 "$root/shell/tests/e2e/headless.py" "${args[@]}" &
fi
main=$!
children+=("$main")
# `wait` returns early for a trapped signal, so the traps run at once.
status=0
wait "$main" || status=$?
exit $status
