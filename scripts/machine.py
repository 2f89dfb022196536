#!/usr/bin/python3
"""What the machine gives this run: the cores it may use and how slow it is likely to be.

  machine.py          prints the cores (make's -j)
  machine.py --why    prints the cores and where the figure came from

The cores are those of the process's CPU affinity (taskset, a container's cpuset), cut to the
cgroup's CPU quota (cpu.max, or cpu.cfs_quota_us under cgroup v1) when one is set, rounded up;
JOBS overrides both."""
from __future__ import annotations

import math
import os
import sys
from pathlib import Path

CGROUP_ROOT = Path("/sys/fs/cgroup")


def _quota_v2(relative: str) -> float | None:
    """The tightest cpu.max from the process's cgroup up to the root, in cores."""
    tightest = None
    folder = CGROUP_ROOT / relative.lstrip("/")
    while True:
        try:
            quota, period = (folder / "cpu.max").read_text().split()[:2]
            if quota != "max" and int(period) > 0:
                cores = int(quota) / int(period)
                tightest = cores if tightest is None else min(tightest, cores)
        except (OSError, ValueError):
            pass
        if folder == CGROUP_ROOT or CGROUP_ROOT not in folder.parents:
            return tightest
        folder = folder.parent


def _quota_v1(relative: str) -> float | None:
    for base in (CGROUP_ROOT / "cpu,cpuacct", CGROUP_ROOT / "cpu"):
        folder = base / relative.lstrip("/")
        try:
            quota = int((folder / "cpu.cfs_quota_us").read_text())
            period = int((folder / "cpu.cfs_period_us").read_text())
        except (OSError, ValueError):
            continue
        if quota > 0 and period > 0:
            return quota / period
    return None


def cgroup_quota() -> float | None:
    """The CPU quota of this process's cgroup in cores, or None when there is none."""
    try:
        lines = Path("/proc/self/cgroup").read_text().splitlines()
    except OSError:
        return None
    for line in lines:
        hierarchy, controllers, relative = line.split(":", 2)
        if hierarchy == "0" and controllers == "":
            return _quota_v2(relative)
    for line in lines:
        _, controllers, relative = line.split(":", 2)
        if "cpu" in controllers.split(","):
            return _quota_v1(relative)
    return None


def cores() -> tuple[int, str]:
    """The cores the run may keep busy, and a few words on where that figure came from."""
    jobs = os.environ.get("JOBS", "")
    if jobs.isdigit() and int(jobs) > 0:
        return int(jobs), "JOBS"
    try:
        allowed = len(os.sched_getaffinity(0))
    except OSError:
        allowed = os.cpu_count() or 2
    why = f"CPU affinity ({allowed} of {os.cpu_count()})" if allowed != os.cpu_count() else "all cores"
    quota = cgroup_quota()
    if quota is not None and math.ceil(quota) < allowed:
        return max(1, math.ceil(quota)), f"cgroup CPU quota {quota:g}"
    return allowed, why


def time_scale(count: int) -> float:
    """How much longer than on a quiet 8-core machine a wait may take here: more with fewer cores,
    and more with the load other work already puts on the machine when the run starts (the run's
    own load is in the limits already). ORVANE_TIME_SCALE overrides it."""
    given = os.environ.get("ORVANE_TIME_SCALE", "")
    try:
        if float(given) > 0:
            return float(given)
    except ValueError:
        pass
    few_cores = max(1.0, 4 / count)
    busy = 1 + os.getloadavg()[0] / count
    return round(min(8.0, few_cores * busy), 1)


if __name__ == "__main__":
    count, why = cores()
    print(f"{count} ({why})" if sys.argv[1:] == ["--why"] else count)
