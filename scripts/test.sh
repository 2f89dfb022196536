#!/usr/bin/env bash
# Runs every test layer (scripts/layers.py), side by side where they can be, through
# scripts/testrun.py: each layer's output whole when it ends, a progress line every 20 s, a summary
# at the end. Builds the shell first as its own layers; make test has configured it and built the
# interface. Each layer runs even when another failed; the script fails if any did.
# Extra arguments go to testrun.py (--list, --only NAME).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$root/scripts/testrun.py" "$@"
