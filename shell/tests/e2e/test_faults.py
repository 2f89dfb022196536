"""The real program under faults: the display going away, a random source that fails, a
backend whose output nobody reads any more. A fatal failure ends the program with 101 and one
line on standard error, and never leaves the backend it launched running."""
import signal
import subprocess

import pytest

from conftest import BACKEND_PORT, BIN_DIR, LAUNCHED, READY, pid_alive, port_open, wait_until
from xvfb_display import start_xvfb, stop_xvfb


@pytest.fixture
def xvfb():
    """An X server of this test's own, so that the test can take it away."""
    proc, name = start_xvfb()
    yield proc, name
    stop_xvfb(proc)


@pytest.fixture
def display(xvfb):
    """The display every fixture of conftest uses is the one this test can kill."""
    return xvfb[1]


def test_losing_the_display_stops_the_backend_and_exits_101(shells, xvfb):
    shell = shells()
    shell.connect()
    backend = shell.backend_children()
    assert len(backend) == 1 and port_open(BACKEND_PORT)

    xvfb[0].kill()
    assert shell.wait() == 101
    assert not pid_alive(backend[0])
    assert not port_open(BACKEND_PORT)
    assert f"lost the connection to the display {xvfb[1]}" in shell.stderr.snapshot()
    # The fatal road delivers no exit event, so no exit line.
    assert shell.stdout.plo() == [LAUNCHED, READY]


def test_a_random_source_that_fails_is_fatal_before_any_backend(shells, env):
    failing = dict(env, LD_PRELOAD=str(BIN_DIR / "fail-getrandom.so"))
    shell = shells(automation=False, environment=failing)
    assert shell.wait() == 101, "an abort would end with a signal instead"
    assert shell.stderr.snapshot() == [
        "unable to read the system random source: getrandom: Function not implemented (os error 38)"]
    assert shell.stdout.snapshot() == []
    assert not port_open(BACKEND_PORT)


def test_a_launched_backend_dies_of_sigpipe_when_its_output_reader_goes(env, tmp_path):
    status = tmp_path / "writer-status"
    proc = subprocess.Popen([str(BIN_DIR / "orvane-ai-faults")], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True,
                            env=dict(env, ORVANE_E2E_FAULT="writer", ORVANE_E2E_FAULT_STATUS=str(status)))
    try:
        # The backend shares the program's standard output: read until both have spoken, then go.
        # The child's first line can come before the program's own.
        lines = []
        while "tick" not in lines or LAUNCHED not in lines:
            line = proc.stdout.readline()
            assert line, f"the program's output ended early: {lines}"
            lines.append(line.decode("utf-8", "replace").rstrip("\n"))
        proc.stdout.close()

        wait_until(lambda: status.exists() and status.read_text().strip(), 15, "the writer to end")
        assert status.read_text().strip() == str(128 + signal.SIGPIPE), "it was not killed by SIGPIPE"

        # The program itself does not die of the broken pipe: it ends as asked, with 0.
        assert proc.poll() is None
        proc.send_signal(signal.SIGTERM)
        assert proc.wait(30) == 0
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
