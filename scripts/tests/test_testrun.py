"""The test runner: layers side by side, each one's output printed whole, a layer that needs a
failed one not run, every other layer run to its end, and the summary and exit status saying so.
The layers here are small shell commands."""
import os
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

LAYERS = '''
import sys
sys.path.insert(0, {scripts!r})
from layers import Layer

def sh(text):
    return ["bash", "-c", text]

def layers():
    return [
        Layer("slow", sh("for i in 1 2 3; do echo slow $i; sleep 0.4; done"), cpus=1),
        Layer("fast", sh("for i in 1 2 3; do echo fast $i; sleep 0.1; done"), cpus=1),
        Layer("broken", sh("echo broken says why; exit 3"), cpus=1),
        Layer("after broken", sh("echo must not run"), needs=("broken",)),
        Layer("after fast", sh("echo after fast ran"), needs=("fast",)),
        Layer("hangs", sh("echo hangs; sleep 60"), timeout=1),
        Layer("leaves a child", sh("sleep 60 & echo $! > {tmp}/child")),
        Layer("port user", sh("sleep 0.3"), resource="ports"),
        Layer("other port user", sh("sleep 0.3"), resource="ports"),
    ]
'''


def run(tmp_path, *args):
    layers = tmp_path / "layers.py"
    layers.write_text(LAYERS.format(scripts=str(ROOT / "scripts"), tmp=str(tmp_path)))
    env = dict(os.environ, JOBS="4", ORVANE_PROGRESS_EVERY="0.5")
    return subprocess.run([sys.executable, str(ROOT / "scripts" / "testrun.py"), "--layers", str(layers),
                           "--log-dir", str(tmp_path / "logs"), *args], env=env, capture_output=True,
                          text=True, timeout=60)


def block(out, name):
    """The lines printed between a layer's header and its end line."""
    match = re.search(rf"^=== {re.escape(name)}: .*?\n(.*?)^=== end of {re.escape(name)} ", out, re.M | re.S)
    assert match, f"no block for {name}:\n{out}"
    return match.group(1)


def test_layers_run_side_by_side_and_each_prints_whole(tmp_path):
    result = run(tmp_path)
    out = result.stdout
    assert result.returncode == 1, out
    assert block(out, "slow") == "slow 1\nslow 2\nslow 3\n"
    assert block(out, "fast") == "fast 1\nfast 2\nfast 3\n"
    assert block(out, "broken") == "broken says why\n"
    assert block(out, "after fast") == "after fast ran\n"
    assert "must not run" not in out
    assert re.search(r"^=== broken: FAIL \(exit 3\)", out, re.M)
    assert re.search(r"^=== hangs: TIMED OUT", out, re.M)
    # What a layer leaves running in its process group is ended with it.
    child = int((tmp_path / "child").read_text())
    assert not Path(f"/proc/{child}").exists() or "Z" in Path(f"/proc/{child}/stat").read_text().split()[2]
    assert re.search(r"^--- +\d+ s  running: .*slow", out, re.M), "no progress line names a running layer"

    summary = out[out.index("=== summary ===\n"):]
    for name, verdict in [("slow", "ok"), ("fast", "ok"), ("after fast", "ok"), ("leaves a child", "ok"),
                          ("broken", "FAIL"), ("after broken", "FAIL"), ("hangs", "FAIL")]:
        assert re.search(rf"^{verdict} +{re.escape(name)} ", summary, re.M), f"{name}: {summary}"
    assert re.search(r"^FAIL +after broken +not run: broken failed", summary, re.M), summary
    assert re.search(r"^ok +slow .*beside: .*fast", summary, re.M), "slow and fast did not run together"
    beside = re.search(r"^ok +port user .*beside: (.*)\)$", summary, re.M).group(1)
    assert "other port user" not in beside, "two layers of one resource ran together"
    assert "layers: 6 passed, 3 failed (broken, after broken, hangs)" in summary
    assert re.search(r"^wall time \d+ s; load ", summary, re.M)


def test_only_runs_the_named_layers_and_passes_when_they_pass(tmp_path):
    result = run(tmp_path, "--only", "fast", "--only", "after fast")
    assert result.returncode == 0, result.stdout
    assert "slow 1" not in result.stdout
    assert "layers: 2 passed, 0 failed" in result.stdout
    assert run(tmp_path, "--only", "nothing such").returncode == 2
