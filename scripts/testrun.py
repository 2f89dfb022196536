#!/usr/bin/python3
"""Runs the test layers, side by side where they share no build directory being written, no port
and no display. Each layer's output goes to a file of its own and is printed whole when the layer
ends, so the log never interleaves two layers. While layers run, a progress line names them every
20 s. Every layer runs even when another failed; the summary at the end gives each layer's result,
its time and what ran beside it, and the exit status is non-zero when any failed.

  scripts/testrun.py [--list] [--only NAME ...] [--log-dir DIR] [--layers FILE]

The layers are in scripts/layers.py (--layers names another file with a layers() of its own)."""
from __future__ import annotations

import argparse
import importlib.util
import os
import signal
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from layers import Layer, cores, layers  # noqa: E402

PROGRESS_EVERY = float(os.environ.get("ORVANE_PROGRESS_EVERY", "20"))


@dataclass
class Run:
    layer: Layer
    log: Path
    proc: subprocess.Popen | None = None
    start: float = 0.0
    end: float = 0.0
    status: int | None = None
    timed_out: bool = False
    skipped: str = ""
    cpu: float = 0.0
    beside: set[str] = field(default_factory=set)

    @property
    def done(self):
        return self.status is not None

    @property
    def ok(self):
        return self.status == 0


def load():
    one, five, _ = os.getloadavg()
    return f"load {one:.1f} (5 min {five:.1f}) on {os.cpu_count()} cores"


def slug(name):
    return "".join(c if c.isalnum() else "-" for c in name.lower()).strip("-")


def stop(run, sig=signal.SIGTERM):
    """Signals the layer's whole process group (each layer is started as a session of its own)."""
    if run.proc and run.proc.returncode is None:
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
        env = dict(os.environ, **run.layer.env)
        command = (["nice", "-n", "10"] if run.layer.nice else []) + run.layer.command
        run.proc = subprocess.Popen(command, cwd=run.layer.cwd, env=env, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        out.close()
        run.start = self.now()
        for other in self.running():
            if other is not run:
                other.beside.add(run.layer.name)
                run.beside.add(other.layer.name)
        print(f"--- {self.now():5.0f} s  start {run.layer.name}", flush=True)

    def finish(self, run, status):
        run.status = status
        run.end = self.now()
        verdict = "ok" if run.ok else ("TIMED OUT" if run.timed_out else f"FAIL (exit {status})")
        sys.stdout.write(f"\n=== {run.layer.name}: {verdict}, {run.end - run.start:.0f} s ===\n")
        sys.stdout.flush()
        with open(run.log, "rb") as log:
            while chunk := log.read(1 << 16):
                sys.stdout.buffer.write(chunk)
        sys.stdout.buffer.flush()
        sys.stdout.write(f"=== end of {run.layer.name} (log: {run.log}) ===\n\n")
        sys.stdout.flush()

    def reap(self, run, block=False):
        """The layer's exit status once it has ended, else None; notes the processor time it and
        the children it waited for used."""
        pid = run.proc.pid
        # Seen without reaping it first: while the leader is a zombie its group's id cannot be taken by
        # another process, so what the layer left behind in the group can be ended safely.
        if os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT | (0 if block else os.WNOHANG)) is None:
            return None
        try:
            os.killpg(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        _, status, usage = os.wait4(pid, 0)
        run.cpu = usage.ru_utime + usage.ru_stime
        run.proc.returncode = os.waitstatus_to_exitcode(status)
        return run.proc.returncode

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
            for run in self.running():
                status = self.reap(run)
                if status is None and self.now() - run.start > run.layer.timeout:
                    run.timed_out = True
                    print(f"--- {run.layer.name} ran past {run.layer.timeout} s; stopping it", flush=True)
                    stop(run)
                    for _ in range(150):
                        if (status := self.reap(run)) is not None:
                            break
                        time.sleep(0.1)
                    else:
                        stop(run, signal.SIGKILL)
                        status = self.reap(run, block=True)
                if status is not None:
                    self.finish(run, status if status >= 0 else 128 - status)
            if self.now() - last_progress >= PROGRESS_EVERY:
                self.progress()
                last_progress = self.now()
            time.sleep(0.2)

    def summary(self):
        total = self.now()
        print("=== summary ===")
        width = max(len(name) for name in self.runs)
        for run in sorted(self.runs.values(), key=lambda r: r.start):
            verdict = "ok  " if run.ok else "FAIL"
            if run.skipped:
                print(f"{verdict}  {run.layer.name:<{width}}  {run.skipped}")
                continue
            beside = ", ".join(sorted(run.beside)) or "-"
            print(f"{verdict}  {run.layer.name:<{width}}  {run.end - run.start:5.0f} s  cpu {run.cpu:5.0f} s  "
                  f"(from {run.start:4.0f} s to {run.end:4.0f} s; beside: {beside})")
        failed = [r.layer.name for r in self.runs.values() if not r.ok]
        print(f"layers: {len(self.runs) - len(failed)} passed, {len(failed)} failed"
              + (f" ({', '.join(failed)})" if failed else ""))
        print(f"wall time {total:.0f} s; {load()}")
        return 1 if failed else 0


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
    runner = Runner(selected, log_dir, cores())

    def interrupted(signum, _frame):
        for run in runner.running():
            stop(run, signal.SIGKILL)
        sys.exit(128 + signum)
    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGTERM, interrupted)

    print(f"--- {len(selected)} layers; {load()}", flush=True)
    runner.loop()
    return runner.summary()


if __name__ == "__main__":
    sys.exit(main())
