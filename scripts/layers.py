"""The test layers scripts/testrun.py runs, and what each needs.

A layer starts once the layers it needs have ended and the cores it claims are free. Two layers
never write one build directory at the same time: build/shell is written by the two build steps
only (one after the other), build/shell-sanitize by the sanitizer build only. Layers that take the
fixed ports 7001/7002 run in network namespaces of their own (scripts/netns.sh), and every X
display is Xvfb's own pick (-displayfd), so such layers can run side by side.

New tests need no change here: every layer collects its tests by pattern (ctest labels, vitest's
and Playwright's globs, pytest's directories)."""
from __future__ import annotations

import os
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
PYTHON = "/usr/bin/python3"


@dataclass
class Layer:
    name: str
    command: list[str]
    needs: tuple[str, ...] = ()
    cpus: float = 1  # about how many cores it keeps busy, for the scheduler
    # Only computes, with no wait that a busy machine could run past: runs niced, in a pool of its
    # own, so it soaks up what the waiting layers leave.
    nice: bool = False
    # Layers naming the same resource never run at the same time.
    resource: str = ""
    timeout: int = 1200  # the whole layer's limit in seconds; a case's own limits are far shorter
    cwd: Path = ROOT
    env: dict[str, str] = field(default_factory=dict)


def cores():
    """The cores the run may keep busy: JOBS (make passes it on), else all of them."""
    jobs = os.environ.get("JOBS", "")
    return int(jobs) if jobs.isdigit() and int(jobs) > 0 else (os.cpu_count() or 2)


def private_networks():
    """Whether scripts/netns.sh can give a layer a loopback of its own."""
    try:
        return subprocess.run(["unshare", "--net", "true"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0
    except OSError:
        return False


def browser_shards():
    """Playwright shards, each with its own namespace, stand-ins and output folder."""
    return int(os.environ.get("ORVANE_BROWSER_SHARDS", "3"))


def layers():
    build = os.environ.get("BUILD", str(ROOT / "build"))
    shell = f"{build}/shell"
    jobs = str(cores())
    # Without network namespaces the stand-ins' fixed ports are the machine's: the layers that take
    # them run one at a time, unsharded, one case at a time.
    netns = private_networks()
    ports = "" if netns else "the ports 7001 and 7002"
    e2e_jobs = os.environ.get("ORVANE_E2E_JOBS", str(max(2, cores() // 2)) if netns else "1")
    shards = browser_shards() if netns else 1
    half = max(1, cores() // 2)
    third = str(max(2, cores() // 3))
    # In order of how early each should start: the build steps and the longest layers first.
    # `cpus` are the cores each kept busy in measured runs.
    out = [
        # The asset server first: the browser shards need it and nothing of WebKit. The build claims
        # half the cores, so that the layers that need no build run beside it.
        Layer("build: asset server", ["cmake", "--build", shell, "-j", jobs, "--target", "orvane-asset-server"],
              cpus=half),
        Layer("build", ["cmake", "--build", shell, "-j", jobs], needs=("build: asset server",), cpus=half),
        # Reads the compile commands the first build step leaves in place.
        # The longest layer after the build: half the cores of the niced pool.
        Layer("clang-tidy", ["bash", "scripts/tidy.sh"], needs=("build: asset server",), cpus=half,
              env={"JOBS": str(half)}, nice=True),
        Layer("sanitizer build", ["bash", "scripts/test-sanitize.sh", "build"], cpus=int(third),
              env={"JOBS": third}, nice=True),
        # Each end-to-end case puts itself in a network namespace of its own. A case that fails runs
        # once more: beside the other layers a window's timing varies, and the failed run's output
        # stays in the log, so a flaky case is still seen.
        Layer("shell end-to-end", ["ctest", "--test-dir", shell, "-L", "e2e", "-j", e2e_jobs,
                                   "--output-on-failure", "--repeat", "until-pass:2"], needs=("build",),
              cpus=int(e2e_jobs) / 2,
              resource=ports),
    ]
    for i in range(1, shards + 1):
        name = "browser" if shards == 1 else f"browser {i}/{shards}"
        extra = [] if shards == 1 else [f"--shard={i}/{shards}", f"--output=test-results/e2e-{i}"]
        # One test at a time in a shard: mostly waiting for the page.
        out.append(Layer(name, ["bash", "scripts/test-browser.sh", *extra], needs=("build: asset server",),
                         cpus=0.5, resource=ports))
    out += [
        # Vitest's 5 s per test is a speed limit in disguise: on a busy machine the slower component
        # tests (real crypto, many renders) run past it. Speed is for the benchmarks to measure.
        Layer("interface units", ["npx", "vitest", "run", "--testTimeout=60000", f"--maxWorkers={max(2, half)}"],
              cwd=ROOT / "frontend", cpus=max(2, half) * 0.75),
        Layer("lint", ["bash", "scripts/lint.sh"], nice=True),
        # The targets side by side; a crash, not speed, is what they look for.
        Layer("fuzz", ["bash", "scripts/fuzz.sh"], needs=("sanitizer build",), cpus=2, nice=True),
        Layer("shell units (ASan+UBSan)", ["bash", "scripts/test-sanitize.sh", "units"],
              needs=("sanitizer build",)),
        Layer("shell units", ["ctest", "--test-dir", shell, "-L", "unit", "--output-on-failure", "-j", "2"],
              needs=("build",)),
        Layer("stand-in services", [PYTHON, "-m", "pytest", "-q", "-p", "no:cacheprovider",
                                    "services/backend/tests", "services/platform/tests"], cpus=0.5),
        # The run command ends what it starts; the set-up's install check. They take 7001/7002.
        # Like the end-to-end cases, a failed case runs once more and shows as RERUN in the log.
        Layer("run and set-up scripts", ["bash", "scripts/netns.sh", PYTHON, "-m", "pytest", "-v",
                                         "-p", "no:cacheprovider", "--reruns", "1", "scripts/tests"],
              needs=("build",), cpus=0.5,
              resource=ports),
    ]
    return out
