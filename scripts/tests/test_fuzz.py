"""The fuzz layer: every target of the sanitizer build runs from its seeds, and a crash fails the
layer and leaves the input in the log. The targets here are stand-ins that behave as libFuzzer
does: they write the crashing input under the artifact prefix and end with its exit status."""
import os
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]

TARGET = """#!/bin/bash
for a; do case $a in -artifact_prefix=*) prefix=${a#-artifact_prefix=};; esac; done
echo "args: $*"
if [ -n "{crash}" ]; then printf '{crash}' > "${prefix}crash-0001"; echo "==1==ERROR: deadly signal"; exit 77; fi
echo "stat::number_of_executed_units: 1234"
"""


@pytest.mark.parametrize("crash, status, expected", [
    ("", 0, ["fuzz_fake: 1234 inputs", "no crash"]),
    ("ab\\x00\\xff", 1, ["fuzz_fake FAILED (exit 77)", "base64: YWIA/w==", "hex:    616200ff", "deadly signal"]),
])
def test_a_crash_fails_the_layer_and_prints_the_input(tmp_path, crash, status, expected):
    target = tmp_path / "shell-sanitize" / "fuzz_fake"
    target.parent.mkdir()
    target.write_text(TARGET.replace("{crash}", crash))
    target.chmod(0o755)
    result = subprocess.run(["bash", "scripts/fuzz.sh"], cwd=ROOT, capture_output=True, text=True, timeout=60,
                            env=dict(os.environ, BUILD=str(tmp_path), FUZZ_SECONDS="1"))
    assert result.returncode == status, result.stdout + result.stderr
    for text in expected:
        assert text in result.stdout, result.stdout
    # The seeds are read from the repository; what the run finds goes to the build folder only.
    args = (tmp_path / "fuzz" / "fuzz_fake" / "log").read_text()
    assert f"{tmp_path}/fuzz/fuzz_fake/corpus {ROOT}/shell/tests/fuzz/corpus/fuzz_fake" in args


def test_no_targets_fails(tmp_path):
    result = subprocess.run(["bash", "scripts/fuzz.sh"], cwd=ROOT, capture_output=True, text=True, timeout=60,
                            env=dict(os.environ, BUILD=str(tmp_path)))
    assert result.returncode == 1
    assert "no fuzz targets" in result.stderr
