"""Reads a layer's log for its cases: which were running, which failed (with a short message), and
which failed once and passed when run again.

Two forms are read:
- "cases": the lines our own reporters write (the Playwright and Vitest reporters under
  frontend/tools, the pytest plugin scripts/pytest_cases.py):
      case start: NAME
      case end: NAME          (no longer running; its verdict follows)
      case ok: NAME (1.2 s)
      case FAILED: NAME (1.2 s)
          the message, indented four spaces
      case skipped: NAME
- "ctest": CTest's own lines ("Start 12: NAME", "3/9 Test #12: NAME ....***Failed  1.2 sec"
  followed by the case's output, with --output-on-failure).
Any other log has no cases; the runner then shows its last lines."""
from __future__ import annotations

import re
from dataclasses import dataclass, field

ANSI = re.compile(r"\x1b\[[0-9;?]*[ -/]*[@-~]")


def plain(text: str) -> str:
    return ANSI.sub("", text)


@dataclass
class Case:
    name: str
    running: bool = False
    # One entry per attempt that ended: None when it passed, else the failure's message.
    attempts: list[str | None] = field(default_factory=list)

    @property
    def failed(self):
        return bool(self.attempts) and self.attempts[-1] is not None

    @property
    def flaky(self):
        """Failed, then passed on a later run."""
        return len(self.attempts) > 1 and self.attempts[-1] is None and self.attempts[0] is not None

    @property
    def first_failure(self):
        return next((a for a in self.attempts if a is not None), None)


# pytest's progress letters (".", "F", "R" …) may stand in front of a case line on the same line.
_CASE = re.compile(r"^[.FEsxXR]*case (start|end|ok|FAILED|skipped): (.*?)(?: \([\d.]+ m?s\))?$")
_START = re.compile(r"^\s*Start\s+\d+: (\S.*?)\s*$")
# CTest pads a name with a space and dots to the longest name's width; a name may hold spaces and
# dots itself, so the name runs up to the last " ..." of the line.
_RESULT = re.compile(r"^\s*(?:\d+/\d+ )?Test\s+#\d+: (\S.*) \.{3,}\s*(\*\*\*)?(Not Run|\w+)")


def _cases_form(lines):
    cases: dict[str, Case] = {}
    current = None  # the failed case whose message lines follow
    for line in lines:
        if current is not None and line.startswith("    "):
            current.append(line[4:])
            continue
        match = _CASE.match(line)
        what, name = match.groups() if match else ("", "")
        # Another worker's start or end may come between a failure's line and its message.
        if what not in ("start", "end"):
            current = None
        if not match:
            continue
        case = cases.setdefault(name, Case(name))
        if what == "start":
            case.running = True
        elif what in ("end", "skipped"):
            case.running = False
        else:
            case.running = False
            if what == "ok":
                case.attempts.append(None)
            else:
                current = []
                case.attempts.append(current)  # type: ignore[arg-type]
    # Our reporters write the message first: its first lines say why.
    for case in cases.values():
        case.attempts = [None if a is None else "\n".join(a[:12]) or "(no message)" for a in case.attempts]
    return cases


def _ctest_form(lines):
    cases: dict[str, Case] = {}
    output = None  # the failed attempt whose output follows
    for line in lines:
        start = _START.match(line)
        result = _RESULT.match(line)
        if start or result or line.startswith(("The following tests FAILED", "Label Time Summary")) or \
                re.match(r"^\d+% tests passed", line):
            output = None
        if start:
            cases.setdefault(start.group(1), Case(start.group(1))).running = True
        elif result:
            name, failed, verdict = result.groups()
            case = cases.setdefault(name, Case(name))
            case.running = False
            if failed or verdict != "Passed":
                output = [f"({verdict})"] if verdict not in ("Failed",) else []
                case.attempts.append(output)  # type: ignore[arg-type]
            else:
                case.attempts.append(None)
        elif output is not None:
            output.append(line)
    for case in cases.values():
        case.attempts = [None if a is None else _condense(a) for a in case.attempts]
    return cases


def _condense(lines: list[str], most=12) -> str:
    """The lines that say why: pytest's summary line or its E lines, GoogleTest's failure lines,
    else the last lines of the output. A verdict such as "(Timeout)" stays in front."""
    lines = [plain(line).rstrip() for line in lines]
    lines = [line for line in lines if line.strip()]
    if lines and re.match(r"^\(\w[\w ]*\)$", lines[0]):
        rest = _condense(lines[1:], most) if lines[1:] else ""
        return f"{lines[0]} {rest}".strip()
    # pytest's summary line with its message, unless it cut the message off ("- F..." after a long
    # name); else its E lines; else the summary line alone; else GoogleTest's failure lines.
    for pattern in (r"^FAILED \S+ - .*(?<!\.\.\.)$", r"^E\s", r"^(ERROR|FAILED) \S+", r"(Failure|error:|Expected|Which is|Value of|Actual)"):
        picked = [line for line in lines if re.search(pattern, line)]
        if picked:
            return "\n".join(picked[:most])
    return "\n".join(lines[-most:]) if lines else "(no output)"


def read(kind: str, text: str) -> dict[str, Case]:
    lines = plain(text).splitlines()
    if kind == "cases":
        return _cases_form(lines)
    if kind == "ctest":
        return _ctest_form(lines)
    return {}


def last_lines(text: str, count=5) -> list[str]:
    return [line for line in plain(text).splitlines() if line.strip()][-count:]
