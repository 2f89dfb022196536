#!/usr/bin/env bash
# Opens the program (make run builds it first). The platform stand-in is started when nothing
# listens on 127.0.0.1:7002 and stopped afterwards; the program's supervisor takes care of the
# generation backend. Without a display the program runs under Xvfb, a screenshot of the window
# is saved once the page has loaded (build/run/screenshot.png), and it keeps running until Ctrl-C;
# RUN_ONCE=1 ends it after the screenshot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${ORVANE_PROGRAM:-$root/build/shell/orvane-ai}
[[ -x $program ]] || { echo "run: $program is missing; run make shell first" >&2; exit 1; }

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

platform_pid=
stop_platform() {
  if [[ -n $platform_pid ]] && kill -0 "$platform_pid" 2>/dev/null; then
    kill "$platform_pid" 2>/dev/null || true
    wait "$platform_pid" 2>/dev/null || true
  fi
}
trap stop_platform EXIT

platform=$root/services/platform/server.py
if listening 7002; then
  echo "run: something already listens on 127.0.0.1:7002; using it"
elif [[ -f $platform ]]; then
  echo "run: starting the platform stand-in on 127.0.0.1:7002"
  (cd "$root/services/platform" && exec /usr/bin/python3 "$platform") &
  platform_pid=$!
  for _ in $(seq 100); do listening 7002 && break; sleep 0.1; done
  listening 7002 || echo "run: the platform stand-in did not come up; the platform pages will show errors" >&2
else
  echo "run: no platform stand-in ($platform is absent); the platform pages will show errors"
fi

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  status=0
  "$program" || status=$?
  exit $status
fi

once=()
[[ ${RUN_ONCE:-0} == 1 ]] && once=(--once)
status=0
/usr/bin/python3 "$root/shell/tests/e2e/headless.py" --program "$program" \
  --screenshot "$root/build/run/screenshot.png" "${once[@]}" || status=$?
exit $status
