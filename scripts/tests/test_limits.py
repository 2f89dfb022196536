"""The limits that catch a hang keep it inside CI's budget at any time scale: a case is stopped
within 10 minutes, a case its layer runs again within 15 with its second run, a silent layer
within 10 (also the interface unit in a synchronous loop, which only its layer's silence stops),
a layer within an hour; and every CTest test carries its own limit."""
import json
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import layers  # noqa: E402

CASE = 600
CASE_RUN_TWICE = 900
SILENCE = 600
LAYER = 3600
# Time the runner and the tools take to stop what is hung, beyond its limit.
STOPPING = 30


def case_limit(layer):
    """The per-case limit a layer's command sets, in seconds, and whether a failed case runs again."""
    text = " ".join(layer.command)
    found = re.search(r"--testTimeout=(\d+)", text)
    if found:
        return int(found.group(1)) / 1000, False
    found = re.search(r"--timeout=(\d+)", text)
    if found:
        return int(found.group(1)), "--reruns" in text
    return None, False


@pytest.mark.parametrize("scale", ["0.5", "1", "8", "40"])
def test_the_layers_limits_stay_in_the_budget_and_a_case_limit_strikes_before_the_silence(monkeypatch, scale):
    monkeypatch.setenv("ORVANE_TIME_SCALE", scale)
    for layer in layers.layers():
        assert layer.silence + STOPPING <= SILENCE and layer.timeout <= LAYER, layer.name
        limit, twice = case_limit(layer)
        if limit is not None:
            assert (2 * limit if twice else limit) + STOPPING <= (CASE_RUN_TWICE if twice else CASE), layer.name
            assert limit + STOPPING <= layer.silence, layer.name


def test_small_limits_still_grow_with_the_scale(monkeypatch):
    def limits(scale):
        monkeypatch.setenv("ORVANE_TIME_SCALE", scale)
        return {layer.name: (layer.silence, case_limit(layer)[0]) for layer in layers.layers()}
    slow, fast = limits("1"), limits("0.25")
    assert all(fast[name][0] < slow[name][0] for name in slow)
    assert all(fast[name][1] < slow[name][1] for name in slow if slow[name][1] is not None)


def test_every_ctest_test_has_a_timeout_within_its_cap():
    build = Path(os.environ.get("BUILD", ROOT / "build")) / "shell"
    if not (build / "CTestTestfile.cmake").exists():
        pytest.skip(f"no configured shell build in {build}")
    listed = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1"], capture_output=True,
                            text=True, check=True).stdout
    tests = json.loads(listed)["tests"]
    assert tests
    for test in tests:
        if test["name"].endswith("_NOT_BUILT"):
            continue  # GoogleTest's stand-in for a program not built: it fails at once
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        assert "TIMEOUT" in properties, test["name"]
        # The end-to-end layer runs a failed case again.
        twice = "e2e" in properties.get("LABELS", [])
        assert (2 if twice else 1) * properties["TIMEOUT"] + STOPPING <= (CASE_RUN_TWICE if twice else CASE), test["name"]
