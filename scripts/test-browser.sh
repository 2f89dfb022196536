#!/usr/bin/env bash
# Browser tests: Playwright + Debian Chromium against the built interface and the stand-ins, all
# inside a private network namespace so the fixed ports 7001/7002 are our own. Builds nothing:
# run `make frontend` (and the shell, for its asset server) first.
# Extra arguments go to `playwright test` (e.g. a spec path or --grep).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/frontend"
export ORVANE_E2E_WORKERS=${ORVANE_E2E_WORKERS:-1}
# No limit of the whole run: each case has its own (playwright.config.ts), and the test runner
# stops a shard that goes silent.
exec bash "$root/scripts/netns.sh" npx playwright test --workers "$ORVANE_E2E_WORKERS" "$@"
