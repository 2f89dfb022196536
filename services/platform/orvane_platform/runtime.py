"""In-memory state beside the database: operators, injected faults, the request log, the SMS outbox."""

from __future__ import annotations

import collections
import dataclasses
import itertools
import threading

from .settings import Clock, Settings
from .store import Store

LOG_LIMIT = 2000


@dataclasses.dataclass
class Fault:
    id: int
    path: str  # exact path, or a prefix when it ends with "*"
    method: str = "*"
    status: int | None = None  # None: only the delay, then the real answer
    detail: str | None = None
    body: str = "json"  # "json" ({detail}), "html" or "empty"
    delay_ms: int = 0
    times: int | None = None  # None: until cleared
    hang: bool = False  # accept the request and never answer it

    def matches(self, method: str, path: str) -> bool:
        # A browser's preflight must not use up a fault meant for the request it announces.
        if self.method != method and (self.method != "*" or method == "OPTIONS"):
            return False
        if self.path.endswith("*"):
            return path.startswith(self.path[:-1])
        return path == self.path

    def view(self) -> dict:
        return dataclasses.asdict(self)


class Runtime:
    def __init__(self, settings: Settings) -> None:
        self.settings = settings
        self.clock = Clock()
        self.store = Store(settings, self.clock)
        self.operators: set[str] = set(settings.operators)
        self.faults: list[Fault] = []
        self.log: collections.deque[dict] = collections.deque(maxlen=LOG_LIMIT)
        self.outbox: dict[str, dict] = {}
        # Raised by every clear and reset: requests held by a hanging fault let go then.
        self.release_epoch = 0
        self._ids = itertools.count(1)
        self._seq = itertools.count(1)
        self._lock = threading.Lock()

    def is_operator(self, phone: str) -> bool:
        return phone in self.operators

    def reset(self) -> None:
        self.store.reset()
        self.clock.offset = 0.0
        self.operators = set(self.settings.operators)
        with self._lock:
            self.faults.clear()
            self.release_epoch += 1
        self.clear_log()
        self.outbox.clear()

    # -- faults ---------------------------------------------------------------------------------

    def add_fault(self, **fields) -> Fault:
        fault = Fault(id=next(self._ids), **fields)
        with self._lock:
            self.faults.append(fault)
        return fault

    def clear_faults(self, fault_id: int | None = None) -> int:
        with self._lock:
            before = len(self.faults)
            self.faults[:] = [f for f in self.faults if fault_id is not None and f.id != fault_id]
            self.release_epoch += 1
            return before - len(self.faults)

    def take_fault(self, method: str, path: str) -> Fault | None:
        with self._lock:
            for fault in self.faults:
                if fault.matches(method, path):
                    if fault.times is not None:
                        fault.times -= 1
                        if fault.times <= 0:
                            self.faults.remove(fault)
                    return fault
        return None

    # -- request log ----------------------------------------------------------------------------

    def new_log_entry(self, **fields) -> dict:
        entry = {"seq": next(self._seq), **fields}
        with self._lock:
            self.log.append(entry)
        return entry

    def clear_log(self) -> None:
        with self._lock:
            self.log.clear()

    def log_items(self) -> list[dict]:
        with self._lock:
            return list(self.log)
