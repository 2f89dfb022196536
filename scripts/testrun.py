#!/usr/bin/python3
"""Runs the test layers, side by side where they share no build directory being written, no port
and no display. Each layer's output goes to a file of its own and is printed whole when the layer
ends, so the log never interleaves two layers. While layers run, a progress line names them every
20 s. Every layer runs even when another failed; the summary at the end gives each layer's result,
its time and what ran beside it, lists every case that failed once and passed on its second run,
ends with why each failed layer failed, and the exit status is non-zero when any layer failed.

A layer is stopped as hung when it writes nothing for its `silence` limit, or when it runs past its
`timeout`; both grow with the machine's time scale (scripts/machine.py) up to their caps
(scripts/layers.py), which lie well above what the slowest machine needs. The summary gives each
layer's longest silence.

  scripts/testrun.py [--list] [--only NAME ...] [--log-dir DIR] [--layers FILE]

The layers are in scripts/layers.py (--layers names another file with a layers() of its own)."""
from __future__ import annotations

import argparse
import ctypes
import importlib.util
import os
import re
import signal
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import cases  # noqa: E402
from layers import Layer, layers  # noqa: E402
from machine import cores  # noqa: E402

PROGRESS_EVERY = float(os.environ.get("ORVANE_PROGRESS_EVERY", "20"))
# Between the polite stop and the kill of a layer that is stopped.
KILL_AFTER = 15


@dataclass
class Run:
    layer: Layer
    log: Path
    proc: subprocess.Popen | None = None
    start: float = 0.0
    end: float = 0.0
    status: int | None = None
    # Why the runner stopped it, when it did ("timed out after …").
    stopped: str = ""
    kill_at: float = 0.0
    skipped: str = ""
    cpu: float = 0.0
    beside: set[str] = field(default_factory=set)
    # When its log last grew, and to what size; its longest silence so far (the figure its
    # silence limit is chosen from).
    heard: float = 0.0
    size: int = 0
    quiet: float = 0.0
    # Processes of the layer that left its session (a browser does), noted when it is stopped.
    members: set[int] = field(default_factory=set)
    found: dict[str, cases.Case] = field(default_factory=dict)
    # For a failed layer: what its log says of why, repeated at the very end of the run.
    why: list[str] = field(default_factory=list)

    @property
    def done(self):
        return self.status is not None

    @property
    def ok(self):
        return self.status == 0


def load():
    one, five, _ = os.getloadavg()
    return f"load {one:.1f} (5 min {five:.1f})"


def slug(name):
    return "".join(c if c.isalnum() else "-" for c in name.lower()).strip("-")


def become_subreaper():
    """Orphans of the layers come to this process instead of init, so that what a layer's processes
    used is counted when they are reaped, whoever their parent was."""
    PR_SET_CHILD_SUBREAPER = 36
    try:
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    except (OSError, AttributeError):
        pass


def stat_fields(pid):
    """(parent, session) of a process, zombies included, or None."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[1]), int(fields[3])
    except (OSError, IndexError, ValueError):
        return None


def descendants(pid):
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit() and (fields := stat_fields(int(entry))):
            parents.setdefault(fields[0], []).append(int(entry))
    found, todo = set(), [pid]
    while todo:
        for child in parents.get(todo.pop(), []):
            if child not in found:
                found.add(child)
                todo.append(child)
    return found


def signal_all(run, sig):
    """The layer's process group (each layer is a session of its own) and every process it started
    that left it."""
    for pid in run.members:
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass
    try:
        os.killpg(run.proc.pid, sig)
    except ProcessLookupError:
        pass


class Runner:
    def __init__(self, selected, log_dir, cpus):
        self.runs = {layer.name: Run(layer, log_dir / f"{slug(layer.name)}.log") for layer in selected}
        self.cpus = cpus
        self.t0 = time.monotonic()
        log_dir.mkdir(parents=True, exist_ok=True)

    def now(self):
        return time.monotonic() - self.t0

    def running(self):
        return [r for r in self.runs.values() if r.proc and not r.done]

    def ready(self, run):
        if run.proc or run.done:
            return False
        # A layer waits for the ones it needs; a need left out of this run counts as met.
        return all(self.runs[n].done for n in run.layer.needs if n in self.runs)

    def fits(self, run):
        # Two pools of the same size: the layers that wait on pages and clocks, and the niced ones
        # that only compute (they take what the others leave, and slow none of their waits).
        if run.layer.resource and any(r.layer.resource == run.layer.resource for r in self.running()):
            return False
        pool = [r for r in self.running() if r.layer.nice == run.layer.nice]
        busy = sum(r.layer.cpus for r in pool)
        return not pool or busy + run.layer.cpus <= self.cpus + 1e-9

    def start(self, run):
        out = open(run.log, "wb")
        # Logs are read as text: no colour.
        env = dict(os.environ, NO_COLOR="1", FORCE_COLOR="0", **run.layer.env)
        env.pop("CLICOLOR_FORCE", None)
        command = (["nice", "-n", "10"] if run.layer.nice else []) + run.layer.command
        run.proc = subprocess.Popen(command, cwd=run.layer.cwd, env=env, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        out.close()
        run.start = run.heard = self.now()
        for other in self.running():
            if other is not run:
                other.beside.add(run.layer.name)
                run.beside.add(other.layer.name)
        print(f"--- {self.now():5.0f} s  start {run.layer.name}", flush=True)

    def finish(self, run, status):
        run.status = status
        run.end = self.now()
        self.listen(run, run.end)
        run.quiet = max(run.quiet, run.end - run.heard)
        # Read once: printed, searched for its cases, and its last lines for a stopped layer.
        text = cases.plain(run.log.read_text(errors="replace"))
        if run.layer.cases:
            run.found = cases.read(run.layer.cases, text)
        if run.ok:
            verdict = "ok"
        elif run.stopped:
            verdict = f"FAIL: {run.stopped}"
        else:
            verdict = f"FAIL (exit {status})"
        out = sys.stdout
        out.write(f"\n=== {run.layer.name}: {verdict}, {run.end - run.start:.0f} s (silent at most {run.quiet:.0f} s) ===\n")
        out.write(text)
        running = [c.name for c in run.found.values() if c.running]
        if run.stopped:
            out.write(f"--- {run.layer.name} was stopped: {run.stopped}\n")
            if running:
                out.write(f"--- running when it was stopped: {', '.join(running)}\n")
            elif not run.layer.cases:
                out.write("--- its last lines:\n" + "".join(f"    {line}\n" for line in cases.last_lines(text)))
        failed = [c for c in run.found.values() if c.failed]
        if failed and not run.ok:
            out.write(f"--- {len(failed)} failed case(s):\n")
            for case in failed:
                out.write(f"  {case.name}\n" + indent(case.attempts[-1], 6))
        out.write(f"=== end of {run.layer.name} (log: {run.log}) ===\n\n")
        out.flush()
        if not run.ok:
            run.why = reasons(run, verdict, text, failed, running)

    def owner(self, pid):
        for run in self.runs.values():
            if run.proc and (run.proc.pid == pid or pid in run.members):
                return run
        fields = stat_fields(pid)
        if fields:
            for run in self.runs.values():
                if run.proc and fields[1] == run.proc.pid:
                    return run
        return None

    def reap(self):
        """Reaps every child that has ended (the layers' leaders and the orphans that came here),
        counting what each used to its layer; a layer's result once its leader has ended."""
        ended = []
        while True:
            try:
                info = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOHANG | os.WNOWAIT)
            except ChildProcessError:
                break
            if info is None:
                break
            pid = info.si_pid
            run = self.owner(pid)
            leader = run is not None and run.proc.pid == pid and not run.done
            if leader:
                # Seen before reaping it: while the leader is a zombie its group's id cannot be taken
                # by another process, so what the layer left in the group can be ended safely.
                signal_all(run, signal.SIGKILL)
            _, status, usage = os.wait4(pid, 0)
            if run is not None:
                run.cpu += usage.ru_utime + usage.ru_stime
            if leader:
                run.proc.returncode = os.waitstatus_to_exitcode(status)
                ended.append(run)
        for run in ended:
            code = run.proc.returncode
            self.finish(run, code if code >= 0 else 128 - code)

    def listen(self, run, now):
        """Notes when the layer's log last grew."""
        try:
            size = run.log.stat().st_size
        except OSError:
            size = run.size
        if size != run.size:
            run.quiet = max(run.quiet, now - run.heard)
            run.size, run.heard = size, now

    def watch(self, run):
        """Stops a layer that has gone silent or run past its limit."""
        now = self.now()
        self.listen(run, now)
        if run.stopped:
            if now >= run.kill_at:
                signal_all(run, signal.SIGKILL)
                run.kill_at = now + KILL_AFTER
            return
        silent, ran = now - run.heard, now - run.start
        if silent > run.layer.silence:
            run.stopped = f"timed out after {ran:.0f} s (nothing written for {silent:.0f} s)"
        elif ran > run.layer.timeout:
            run.stopped = f"timed out after {ran:.0f} s (its limit)"
        else:
            return
        print(f"--- {run.layer.name}: {run.stopped}; stopping it", flush=True)
        run.members |= descendants(run.proc.pid)
        signal_all(run, signal.SIGTERM)
        run.kill_at = now + KILL_AFTER

    def progress(self):
        names = ", ".join(f"{r.layer.name} ({self.now() - r.start:.0f} s)" for r in self.running())
        waiting = [r.layer.name for r in self.runs.values() if not r.proc and not r.done]
        line = f"--- {self.now():5.0f} s  running: {names or 'nothing'}"
        if waiting:
            line += f"; waiting: {', '.join(waiting)}"
        print(f"{line}; {load()}", flush=True)

    def loop(self):
        last_progress = self.now()
        while not all(r.done for r in self.runs.values()):
            for run in self.runs.values():
                if not self.ready(run):
                    continue
                failed = [n for n in run.layer.needs if n in self.runs and not self.runs[n].ok]
                if failed:
                    # Nothing to test without what it needs; counted as failed, not hidden.
                    run.skipped = f"not run: {', '.join(failed)} failed"
                    run.start = run.end = self.now()
                    run.status = 1
                    print(f"--- {self.now():5.0f} s  {run.layer.name}: {run.skipped}", flush=True)
                elif self.fits(run):
                    self.start(run)
            self.reap()
            for run in self.running():
                self.watch(run)
            if self.now() - last_progress >= PROGRESS_EVERY:
                self.progress()
                last_progress = self.now()
            time.sleep(0.2)
        # Orphans that ended after their layer still count to it.
        self.reap()

    def summary(self, figure):
        total = self.now()
        print("=== summary ===")
        width = max(len(name) for name in self.runs)
        for run in sorted(self.runs.values(), key=lambda r: r.start):
            verdict = "ok  " if run.ok else "FAIL"
            if run.skipped:
                print(f"{verdict}  {run.layer.name:<{width}}  {run.skipped}")
                continue
            beside = ", ".join(sorted(run.beside)) or "-"
            stopped = f"  {run.stopped}" if run.stopped else ""
            print(f"{verdict}  {run.layer.name:<{width}}  {run.end - run.start:5.0f} s  cpu {run.cpu:5.0f} s  "
                  f"silent at most {run.quiet:4.0f} s{stopped}  (from {run.start:4.0f} s to {run.end:4.0f} s; "
                  f"beside: {beside})")
        failed = [r.layer.name for r in self.runs.values() if not r.ok]
        print(f"layers: {len(self.runs) - len(failed)} passed, {len(failed)} failed"
              + (f" ({', '.join(failed)})" if failed else ""))
        print(f"wall time {total:.0f} s; {figure}; {load()}")
        flaky = [(run, case) for run in self.runs.values() for case in run.found.values() if case.flaky]
        if flaky:
            print("passed only on their second run:")
            for run, case in flaky:
                print(f"  {run.layer.name} › {case.name}\n" + indent(case.first_failure, 6))
        print(f"{len(flaky)} case(s) passed only on their second run")
        # Last, where a log cut to its end still shows it: why each failed layer failed.
        for run in (r for r in self.runs.values() if not r.ok):
            print(f"why {run.layer.name} failed:")
            for line in run.why or [run.skipped]:
                print(f"    {line}")
        return 1 if failed else 0


# Lines a run prints for trouble that belongs to no case (Vitest's unhandled errors among them).
TROUBLE = re.compile(r"^(error:|Error:|Unhandled|.*\bERR!|.*Traceback)")


def reasons(run, verdict, text, failed, running):
    """A few lines on why a layer failed: its failed cases, the case it was stopped in, else the
    lines of its log that speak of trouble, else its last lines."""
    lines = [verdict]
    if run.stopped and running:
        lines.append(f"running when it was stopped: {', '.join(running)}")
    lines += [f"failed: {case.name}: {first_line(case.attempts[-1])}" for case in failed]
    if len(lines) == 1:
        trouble = [line for line in cases.plain(text).splitlines() if TROUBLE.match(line)]
        lines += trouble[:8] or cases.last_lines(text)
    return lines


def indent(text, by):
    return "".join(f"{' ' * by}{line}\n" for line in (text or "").splitlines())


def first_line(text):
    return (text or "").strip().splitlines()[0] if (text or "").strip() else ""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", action="store_true", help="print the layers and what they need, and exit")
    parser.add_argument("--only", action="append", default=[], metavar="NAME", help="run only this layer")
    parser.add_argument("--log-dir", type=Path, help="where each layer's log goes (default build/test-logs)")
    parser.add_argument("--layers", type=Path, help="a Python file whose layers() replaces scripts/layers.py's")
    args = parser.parse_args()

    all_layers = layers()
    if args.layers:
        found = importlib.util.spec_from_file_location("other_layers", args.layers)
        module = importlib.util.module_from_spec(found)
        found.loader.exec_module(module)
        all_layers = module.layers()
    if args.list:
        for layer in all_layers:
            needs = f"  (after {', '.join(layer.needs)})" if layer.needs else ""
            print(f"{layer.name}{needs}")
        return 0
    names = {layer.name for layer in all_layers}
    unknown = [n for n in args.only if n not in names]
    if unknown:
        parser.error(f"no layer {', '.join(unknown)}; --list shows them")
    selected = [layer for layer in all_layers if not args.only or layer.name in args.only]

    root = Path(__file__).resolve().parents[1]
    log_dir = args.log_dir or Path(os.environ.get("BUILD", root / "build")) / "test-logs"
    count, why = cores()
    scale = os.environ.get("ORVANE_TIME_SCALE", "1")
    figure = f"{count} cores ({why}), time scale {scale}"
    runner = Runner(selected, log_dir, count)

    def interrupted(signum, _frame):
        for run in runner.running():
            signal_all(run, signal.SIGKILL)
        sys.exit(128 + signum)
    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGTERM, interrupted)
    become_subreaper()

    print(f"--- {len(selected)} layers; {figure}; {load()}", flush=True)
    runner.loop()
    return runner.summary(figure)


if __name__ == "__main__":
    sys.exit(main())
