"""The cores a run may use: JOBS, else the CPU affinity cut to the cgroup's CPU quota."""
import os
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import machine  # noqa: E402


def why(*prefix, **env):
    run_env = {k: v for k, v in os.environ.items() if k != "JOBS"}
    run_env.update(env)
    return subprocess.run([*prefix, sys.executable, str(ROOT / "scripts" / "machine.py"), "--why"], env=run_env,
                          capture_output=True, text=True, check=True).stdout.strip()


def test_jobs_overrides_and_the_affinity_counts_otherwise():
    assert why(JOBS="3") == "3 (JOBS)"
    if os.cpu_count() > 1:
        assert why("taskset", "-c", "0").startswith(f"1 (CPU affinity (1 of {os.cpu_count()}))")


@pytest.mark.parametrize("limits, cores", [
    ({"": "max 100000"}, None),
    ({"": "150000 100000"}, 1.5),
    # The tightest of the process's cgroup and those above it.
    ({"": "400000 100000", "a": "max 100000", "a/b": "200000 100000"}, 2.0),
    ({"a/b": "50000 100000"}, 0.5),
])
def test_the_tightest_cpu_max_on_the_way_up_is_the_quota(tmp_path, monkeypatch, limits, cores):
    for folder, value in limits.items():
        (tmp_path / folder).mkdir(parents=True, exist_ok=True)
        (tmp_path / folder / "cpu.max").write_text(value + "\n")
    (tmp_path / "a" / "b").mkdir(parents=True, exist_ok=True)
    monkeypatch.setattr(machine, "CGROUP_ROOT", tmp_path)
    assert machine._quota_v2("/a/b") == cores


def test_a_quota_below_the_affinity_sets_the_cores(monkeypatch):
    monkeypatch.delenv("JOBS", raising=False)
    monkeypatch.setattr(machine, "cgroup_quota", lambda: 1.5)
    monkeypatch.setattr(os, "sched_getaffinity", lambda _pid: set(range(8)))
    assert machine.cores() == (2, "cgroup CPU quota 1.5")
