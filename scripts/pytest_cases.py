"""A pytest plugin that writes each case in the test runner's line form (scripts/cases.py): a line
as it starts, a line as it ends, and a failure's message under it, so the runner can tell which
case was running when a layer was stopped and which passed only when run again.
Loaded with -p pytest_cases (scripts/ on PYTHONPATH)."""
import time

import pytest

_started: dict[str, float] = {}
_failures: dict[str, list[str]] = {}


def _write(config, line):
    reporter = config.pluginmanager.get_plugin("terminalreporter")
    if reporter is not None:
        reporter.ensure_newline()
        reporter.write_line(line)


def _message(report):
    crash = getattr(report.longrepr, "reprcrash", None)
    if crash is not None:
        return f"{crash.path}:{crash.lineno}: {crash.message}"
    return str(report.longrepr).strip().splitlines()[-1] if report.longrepr else "(no message)"


@pytest.hookimpl(tryfirst=True)
def pytest_runtest_logstart(nodeid, location):
    _started[nodeid] = time.monotonic()
    _failures.pop(nodeid, None)
    _write(_config, f"case start: {nodeid}")


def pytest_runtest_logreport(report):
    if report.failed or report.outcome == "rerun":
        _failures.setdefault(report.nodeid, []).append(f"{report.when}: {_message(report)}")
    elif report.skipped and report.when in ("setup", "call"):
        _write(_config, f"case skipped: {report.nodeid}")
        _started.pop(report.nodeid, None)
    if report.outcome == "rerun":
        _finish(report.nodeid)


def pytest_runtest_logfinish(nodeid, location):
    _finish(nodeid)


def _finish(nodeid):
    if nodeid not in _started:
        return
    took = f"({time.monotonic() - _started.pop(nodeid):.1f} s)"
    failures = _failures.pop(nodeid, None)
    if failures:
        _write(_config, f"case FAILED: {nodeid} {took}")
        for line in "\n".join(failures).splitlines():
            _write(_config, f"    {line}")
    else:
        _write(_config, f"case ok: {nodeid} {took}")


_config = None


def pytest_configure(config):
    global _config
    _config = config
