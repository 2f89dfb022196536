#!/usr/bin/env bash
# Runs a command in a private network namespace with its own loopback, so that tests
# can take the fixed ports 7001/7002 without meeting a stand-in started by someone else.
# Falls back to the shared network when namespaces are not available.
set -euo pipefail
if [[ ${ORVANE_NETNS:-} != 1 ]] && command -v unshare >/dev/null && unshare --net true 2>/dev/null; then
  exec unshare --net -- env ORVANE_NETNS=1 bash -c 'ip link set lo up 2>/dev/null || true; exec "$@"' netns "$@"
fi
exec "$@"
