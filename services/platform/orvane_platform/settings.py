"""Runtime options of the service and its clock."""

from __future__ import annotations

import dataclasses
import datetime as dt
import time


class Clock:
    """Wall clock with an offset that test control can move forward, so expiry is testable."""

    def __init__(self) -> None:
        self.offset = 0.0

    def ts(self) -> float:
        return time.time() + self.offset

    def now(self) -> dt.datetime:
        return dt.datetime.fromtimestamp(self.ts(), dt.timezone.utc)

    def iso(self, moment: dt.datetime | None = None) -> str:
        return iso(moment or self.now())


def iso(moment: dt.datetime) -> str:
    return moment.astimezone(dt.timezone.utc).isoformat(timespec="seconds")


def parse_iso(text: str | None) -> dt.datetime | None:
    if not text:
        return None
    try:
        moment = dt.datetime.fromisoformat(text.replace("Z", "+00:00"))
    except ValueError:
        return None
    if moment.tzinfo is None:
        moment = moment.replace(tzinfo=dt.timezone.utc)
    return moment


@dataclasses.dataclass
class Settings:
    db_path: str
    dev: bool = False
    test_control: bool = False
    operators: tuple[str, ...] = ("13800000000",)
    code_ttl_s: float = 300.0
    resend_s: float = 60.0
    max_code_attempts: int = 5
    token_ttl_s: float = 30 * 24 * 3600.0
    # Seconds after which a pending order counts as paid; 0 turns automatic payment off.
    auto_pay_s: float = 0.0
    max_upload_bytes: int = 2 * 1024 * 1024
