"""The test layers scripts/testrun.py runs, and what each needs.

A layer starts once the layers it needs have ended and the cores it claims are free. Two layers
never write one build directory at the same time: build/shell is written by the two build steps
only (one after the other), build/shell-sanitize by the sanitizer build only. Layers that take the
fixed ports 7001/7002 run in network namespaces of their own (scripts/netns.sh), and every X
display is Xvfb's own pick (-displayfd), so such layers can run side by side.

New tests need no change here: every layer collects its tests by pattern (ctest labels, vitest's
and Playwright's globs, pytest's directories).

Every limit here catches a hang, not slowness: each is set for a quiet 8-core machine with room to
spare and multiplied by the time scale (scripts/machine.py), which grows on fewer cores and under
other load; the layers' own waits read the same scale from ORVANE_TIME_SCALE. The long limits are
capped, so that even at the largest scale (8) a hang ends inside CI's 90 minutes, named: a case
within 10 minutes, a hung case and its second run within 15, a silent layer within 10 and a layer
within an hour. The caps in force at any scale, in seconds (each above the slowest passing figure
measured on two busy cores, below):
  a layer                                     3600  LAYER_CAP
  a layer's silence                            540  SILENCE_CAP; it alone stops an interface unit
                                                    caught in a synchronous loop
  a unit case in CTest (GoogleTest, scripts)   300  its TIMEOUT property (shell/CMakeLists.txt)
  an end-to-end case in CTest, run twice       360  pytest's own (shell/tests/e2e/conftest.py),
                                               420  its TIMEOUT property (shell/tests/e2e/CMakeLists.txt)
  an interface unit (Vitest)                   300  VITEST_CASE_CAP
  a browser case (Playwright), run twice       400  frontend/e2e/fixtures/timeScale.ts
  a stand-in service case (pytest)             300  SERVICES_CASE_CAP
  a run or set-up script case (pytest), twice  360  SCRIPTS_CASE_CAP
A CTest TIMEOUT property outranks `ctest --timeout`, so the CTest cases' limits are the same on
every machine; scripts/tests/test_limits.py holds every limit to the budget."""
from __future__ import annotations

import os
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

from machine import cores as machine_cores, time_scale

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
    # A layer that writes nothing for `silence` seconds, or runs past `timeout`, is stopped as hung
    # (both scaled, then capped). Every layer writes a line per case or step, and a case's own limit
    # is shorter.
    silence: float = 600
    timeout: float = 3600
    cwd: Path = ROOT
    env: dict[str, str] = field(default_factory=dict)
    # How the runner finds the layer's cases in its log (scripts/cases.py): "cases", "ctest" or none.
    cases: str = ""


# The slowest passing figures on two busy cores (taskset -c 0,1 beside other engineers' runs, the
# machine's load 30 to 57 on 8 cores): a layer's silence 247 s (the browser shards, their slowest
# case; a sanitizer build step 138 s, lint 127 s, clang-tidy 94 s), a browser case 247 s, an
# end-to-end case 188 s, a script case 119 s, an interface unit 22 s, a stand-in case 18 s, a unit
# 15 s; a layer 44 min (the end-to-end cases; a browser shard 37 min, the sanitizer build 32 min).
LAYER_CAP = 3600
# Below 10 minutes: an interface unit in an endless synchronous loop is stopped only by its
# layer's silence (Vitest cannot stop it). Above every case's own limit, which names it first.
SILENCE_CAP = 540
VITEST_CASE_CAP = 300
SERVICES_CASE_CAP = 300
# Run twice when it fails.
SCRIPTS_CASE_CAP = 360


def limit(base, cap, slow):
    """A limit set for a quiet machine, grown with the time scale, never past its cap."""
    return round(min(base * slow, cap))


def cores():
    """The cores the run may keep busy: JOBS, else the process's affinity and CPU quota."""
    return machine_cores()[0]


def scale():
    """The time scale of this run, fixed at its first reading so that every layer gets the same:
    once it is in ORVANE_TIME_SCALE, time_scale() gives that back."""
    os.environ["ORVANE_TIME_SCALE"] = f"{time_scale(cores()):g}"
    return float(os.environ["ORVANE_TIME_SCALE"])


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
    slow = scale()
    # Without network namespaces the stand-ins' fixed ports are the machine's: the layers that take
    # them run one at a time, unsharded, one case at a time.
    netns = private_networks()
    ports = "" if netns else "the ports 7001 and 7002"
    e2e_jobs = os.environ.get("ORVANE_E2E_JOBS", str(max(2, cores() // 2)) if netns else "1")
    shards = browser_shards() if netns else 1
    half = max(1, cores() // 2)
    third = str(max(2, cores() // 3))
    # Our own reporters write a line per case, so the runner can name the one that was running.
    pytest_cases = {"PYTHONPATH": str(ROOT / "scripts")}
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
        # once more: beside the other layers a window's timing varies; the summary lists every case
        # that passed only so.
        Layer("shell end-to-end", ["ctest", "--test-dir", shell, "-L", "e2e", "-j", e2e_jobs, "--output-on-failure",
                                   "--repeat", "until-pass:2"], needs=("build",),
              cpus=int(e2e_jobs) / 2, resource=ports, cases="ctest"),
    ]
    for i in range(1, shards + 1):
        name = "browser" if shards == 1 else f"browser {i}/{shards}"
        extra = [] if shards == 1 else [f"--shard={i}/{shards}", f"--output=test-results/e2e-{i}"]
        # One test at a time in a shard: mostly waiting for the page.
        out.append(Layer(name, ["bash", "scripts/test-browser.sh", *extra], needs=("build: asset server",),
                         cpus=0.5, resource=ports, cases="cases"))
    out += [
        # Vitest's 5 s per test is a speed limit in disguise: on a busy machine the slower component
        # tests (real crypto, many renders) run past it. Speed is for the benchmarks to measure.
        Layer("interface units", ["npx", "vitest", "run", f"--testTimeout={limit(60, VITEST_CASE_CAP, slow) * 1000}",
                                  f"--maxWorkers={max(2, half)}", "--reporter=./tools/reporters/vitest.ts"],
              cwd=ROOT / "frontend", cpus=max(2, half) * 0.75, env={"ORVANE_CASE_LINES": "1"}, cases="cases"),
        Layer("lint", ["bash", "scripts/lint.sh"], nice=True),
        # The targets side by side, for a number of inputs each: a crash, not speed, is what they
        # look for.
        Layer("fuzz", ["bash", "scripts/fuzz.sh"], needs=("sanitizer build",), cpus=2, nice=True),
        Layer("shell units (ASan+UBSan)", ["bash", "scripts/test-sanitize.sh", "units"],
              needs=("sanitizer build",), cases="ctest"),
        Layer("shell units", ["ctest", "--test-dir", shell, "-L", "unit", "--output-on-failure", "-j", "2"],
              needs=("build",), cases="ctest"),
        Layer("stand-in services", [PYTHON, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-p", "pytest_cases",
                                    f"--timeout={limit(60, SERVICES_CASE_CAP, slow)}",
                                    "services/backend/tests", "services/platform/tests"], cpus=0.5,
              env=pytest_cases, cases="cases"),
        # The run command ends what it starts; the set-up's install check. They take 7001/7002.
        # Like the end-to-end cases, a failed case runs once more.
        Layer("run and set-up scripts", ["bash", "scripts/netns.sh", PYTHON, "-m", "pytest", "-q",
                                         "-p", "no:cacheprovider", "-p", "pytest_cases", "--reruns", "1",
                                         f"--timeout={limit(120, SCRIPTS_CASE_CAP, slow)}", "scripts/tests"],
              needs=("build",), cpus=0.5, resource=ports, env=pytest_cases, cases="cases"),
    ]
    for layer in out:
        layer.silence = limit(layer.silence, SILENCE_CAP, slow)
        layer.timeout = limit(layer.timeout, LAYER_CAP, slow)
    return out
