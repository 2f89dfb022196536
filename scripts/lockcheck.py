#!/usr/bin/python3
"""Does node_modules hold what package-lock.json names? Exit 0 when it does; otherwise exit 1
and print why, so the set-up runs `npm ci` only when it would change something.

What is on disk is compared with the lock, not a copy of an earlier lock: an interrupted
install, a package added by hand or one deleted since all count as a difference."""

from __future__ import annotations

import json
import sys
from pathlib import Path


def _installed_version(package_dir: Path) -> str | None:
    try:
        return json.loads((package_dir / "package.json").read_text(encoding="utf-8")).get("version")
    except (OSError, ValueError, AttributeError):
        return None


def _top_level(modules: Path) -> set[str]:
    """node_modules/<name> and node_modules/@scope/<name>, as lock keys."""
    names: set[str] = set()
    for entry in modules.iterdir():
        if entry.name.startswith(".") or not entry.is_dir():
            continue
        if entry.name.startswith("@"):
            names.update(f"node_modules/{entry.name}/{sub.name}" for sub in entry.iterdir() if sub.is_dir())
        else:
            names.add(f"node_modules/{entry.name}")
    return names


def difference(frontend: Path) -> str | None:
    """None when node_modules agrees with the lock file, else the first difference found."""
    try:
        lock = json.loads((frontend / "package-lock.json").read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        return f"package-lock.json cannot be read ({error})"
    modules = frontend / "node_modules"
    if not modules.is_dir():
        return "there is no node_modules"
    packages = lock.get("packages") if isinstance(lock, dict) else None
    if not isinstance(packages, dict):
        return "package-lock.json has no package list"
    for key, entry in packages.items():
        if not key or not isinstance(entry, dict) or entry.get("link"):
            continue
        version = _installed_version(frontend / key)
        if version is None:
            # npm leaves out optional packages of other systems (native builds for other CPUs).
            if entry.get("optional") and not (frontend / key).exists():
                continue
            return f"{key} is missing"
        if version != entry.get("version"):
            return f"{key} is {version}, the lock file wants {entry.get('version')}"
    for key in sorted(_top_level(modules) - set(packages)):
        return f"{key} is not in the lock file"
    return None


def main(argv: list[str]) -> int:
    frontend = Path(argv[1] if len(argv) > 1 else ".")
    reason = difference(frontend)
    if reason is None:
        return 0
    print(reason)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
