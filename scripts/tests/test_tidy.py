"""The clang-tidy layer writes into the caller's log without truncating it, and fails on findings.
clang-tidy itself is replaced by a stand-in that prints what it is told to."""
import os
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]


@pytest.mark.parametrize("finding, status", [
    ("shell/src/app/Run.cpp:1:1: warning: something to mend [a-check]", 1),
    ("", 0),
])
def test_tidy_appends_to_a_redirected_log_and_fails_on_findings(tmp_path, finding, status):
    fake = tmp_path / "bin" / "clang-tidy"
    fake.parent.mkdir()
    fake.write_text(f"#!/bin/sh\n[ -n '{finding}' ] && echo '{finding}'\nexit 0\n")
    fake.chmod(0o755)
    (tmp_path / "build" / "shell").mkdir(parents=True)
    (tmp_path / "build" / "shell" / "compile_commands.json").write_text("[]")
    log = tmp_path / "test.log"
    with open(log, "w") as out:
        out.write("=== the layers before ===\n")
        out.flush()
        env = dict(os.environ, PATH=f"{fake.parent}:{os.environ['PATH']}", BUILD=str(tmp_path / "build"), JOBS="2")
        rc = subprocess.run(["bash", "scripts/tidy.sh"], cwd=ROOT, env=env, stdout=out, stderr=out).returncode
    text = log.read_text()
    assert text.startswith("=== the layers before ===\n"), text[:200]
    assert rc == status
    assert (finding in text) if finding else "warning:" not in text
    assert "tidy: shell/src/app/Run.cpp\n" in text, "no progress line for a file"
