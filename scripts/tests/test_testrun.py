"""The test runner: layers side by side, each one's output printed whole, a layer that needs a
failed one not run, every other layer run to its end, and the summary and exit status saying so;
hung layers stopped with the case that was running and the failures so far, and cases that passed
only on their second run listed. The layers here are small shell commands."""
import os
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

LAYERS = r'''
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
        # Writes a line every 0.3 s, so its silence limit never strikes, until it stops writing.
        Layer("slow but busy", sh("for i in 1 2 3 4 5 6 7 8; do echo step $i; sleep 0.3; done"), silence=1),
        Layer("goes silent", sh(
            "echo 'case start: a'; echo 'case ok: a (0.1 s)'; echo 'case start: b'; echo 'case FAILED: b (0.1 s)';"
            "echo '    AssertionError: b says why'; echo 'case start: c'; sleep 60"), silence=1, cases="cases"),
        Layer("flaky", sh(
            "echo 'case start: d'; echo 'case FAILED: d (0.1 s)'; echo '    d failed the first time';"
            "echo 'case start: d'; echo 'case ok: d (0.1 s)'"), cases="cases"),
        # Every case passed, yet the run failed: an error that belongs to no case.
        Layer("unhandled", sh("echo 'case start: e'; echo 'case ok: e (0.1 s)'; echo 'error: Error: boom';"
                              "echo 'cases: 1 passed'; exit 1"), cases="cases"),
        # A grandchild that its parent never waits for burns a second of processor time (however
        # long that takes on a busy machine), then says so.
        Layer("busy grandchild", sh("bash -c '{python} {tmp}/burn.py & exit 0'; while [ ! -e {tmp}/burnt ]; do sleep 0.1; done")),
        Layer("colours", sh(r"printf '\033[32mgreen\033[0m\n'")),
        Layer("leaves a child", sh("sleep 60 & echo $! > {tmp}/child")),
        Layer("port user", sh("sleep 0.3"), resource="ports"),
        Layer("other port user", sh("sleep 0.3"), resource="ports"),
    ]
'''

# A second of processor time, however long that takes on a busy machine, then a word that it is done.
BURN = """import time
while time.process_time() < 1:
    pass
open({tmp!r} + "/burnt", "w").close()
"""


def run(tmp_path, *args):
    layers = tmp_path / "layers.py"
    layers.write_text(LAYERS.format(scripts=str(ROOT / "scripts"), tmp=str(tmp_path), python=sys.executable))
    (tmp_path / "burn.py").write_text(BURN.format(tmp=str(tmp_path)))
    env = dict(os.environ, JOBS="4", ORVANE_PROGRESS_EVERY="0.5", ORVANE_TIME_SCALE="1")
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
    assert re.search(r"^=== hangs: FAIL: timed out after \d+ s \(its limit\)", out, re.M)
    assert re.search(r"^=== goes silent: FAIL: timed out after \d+ s \(nothing written for \d+ s\)", out, re.M)
    assert block(out, "slow but busy").count("step") == 8
    stopped = block(out, "goes silent")
    assert "--- running when it was stopped: c\n" in stopped, stopped
    assert "--- 1 failed case(s):\n  b\n      AssertionError: b says why\n" in stopped, stopped
    assert block(out, "colours") == "green\n"
    # What a layer leaves running in its process group is ended with it.
    child = int((tmp_path / "child").read_text())
    assert not Path(f"/proc/{child}").exists() or "Z" in Path(f"/proc/{child}/stat").read_text().split()[2]
    assert re.search(r"^--- +\d+ s  running: .*slow", out, re.M), "no progress line names a running layer"

    summary = out[out.index("=== summary ===\n"):]
    for name, verdict in [("slow", "ok"), ("fast", "ok"), ("after fast", "ok"), ("leaves a child", "ok"),
                          ("slow but busy", "ok"), ("flaky", "ok"), ("broken", "FAIL"), ("after broken", "FAIL"),
                          ("hangs", "FAIL"), ("goes silent", "FAIL")]:
        assert re.search(rf"^{verdict} +{re.escape(name)} ", summary, re.M), f"{name}: {summary}"
    assert re.search(r"^FAIL +after broken +not run: broken failed", summary, re.M), summary
    assert re.search(r"^ok +slow .*beside: .*fast", summary, re.M), "slow and fast did not run together"
    beside = re.search(r"^ok +port user .*beside: (.*)\)$", summary, re.M).group(1)
    assert "other port user" not in beside, "two layers of one resource ran together"
    assert "layers: 10 passed, 5 failed (broken, after broken, hangs, goes silent, unhandled)" in summary
    assert re.search(r"^wall time \d+ s; 4 cores \(JOBS\), time scale 1; load ", summary, re.M), summary
    # The grandchild's second counts to its layer although nobody waited for it.
    cpu = float(re.search(r"^ok +busy grandchild +\d+ s +cpu +(\d+) s", summary, re.M).group(1))
    assert cpu >= 1, summary
    # A flake is seen: by layer and name, with its first failure, and counted on the last line.
    assert "passed only on their second run:\n  flaky › d\n      d failed the first time\n" in summary, summary
    # Why each failed layer failed comes last, where a log cut to its end still shows it.
    why = summary[summary.index("1 case(s) passed only on their second run\n"):].splitlines()[1:]
    assert why == [
        "why broken failed:", "    FAIL (exit 3)", "    broken says why",
        "why after broken failed:", "    not run: broken failed",
        "why hangs failed:", why[6], "    hangs",
        "why goes silent failed:", why[9], "    running when it was stopped: c",
        "    failed: b: AssertionError: b says why",
        "why unhandled failed:", "    FAIL (exit 1)", "    error: Error: boom",
    ], why
    assert re.match(r"^    FAIL: timed out after \d+ s \(its limit\)$", why[6]), why
    assert re.match(r"^    FAIL: timed out after \d+ s \(nothing written for \d+ s\)$", why[9]), why


def test_only_runs_the_named_layers_and_passes_when_they_pass(tmp_path):
    result = run(tmp_path, "--only", "fast", "--only", "after fast")
    assert result.returncode == 0, result.stdout
    assert "slow 1" not in result.stdout
    assert "layers: 2 passed, 0 failed" in result.stdout
    assert run(tmp_path, "--only", "nothing such").returncode == 2
