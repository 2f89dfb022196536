"""The service's persistent state in SQLite. Every statement takes its values as parameters."""

from __future__ import annotations

import datetime as dt
import hashlib
import hmac
import json
import secrets
import sqlite3
import threading

from .defaults import FREE_QUOTA_TOTAL, PACKAGES, default_config
from .errors import ApiError
from .settings import Clock, Settings, iso, parse_iso

SCHEMA = """
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY,
    user_id TEXT NOT NULL UNIQUE,
    phone TEXT NOT NULL UNIQUE,
    balance INTEGER NOT NULL DEFAULT 0,
    free_quota_total INTEGER NOT NULL,
    free_used_total INTEGER NOT NULL DEFAULT 0,
    vip_expires_at TEXT,
    credits_expires_at TEXT,
    wechat_bound INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
    token_hash TEXT PRIMARY KEY,
    user_pk INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_ts REAL NOT NULL,
    expires_ts REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS sms_codes (
    phone TEXT PRIMARY KEY,
    code_hash TEXT,
    sent_ts REAL NOT NULL,
    expires_ts REAL NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS transactions (
    id INTEGER PRIMARY KEY,
    user_pk INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    type TEXT NOT NULL,
    amount INTEGER NOT NULL,
    remark TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS orders (
    order_no TEXT PRIMARY KEY,
    user_pk INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    package TEXT NOT NULL,
    channel TEXT NOT NULL,
    price_fen INTEGER NOT NULL,
    points INTEGER NOT NULL,
    status TEXT NOT NULL,
    code_url TEXT NOT NULL,
    pay_url TEXT,
    created_at TEXT NOT NULL,
    created_ts REAL NOT NULL,
    paid_at TEXT,
    invoiced INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS invoices (
    id INTEGER PRIMARY KEY,
    user_pk INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    title TEXT NOT NULL,
    tax_no TEXT NOT NULL,
    email TEXT NOT NULL,
    amount_fen INTEGER NOT NULL,
    status TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS platform_config (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    body TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS uploads (
    id TEXT PRIMARY KEY,
    content_type TEXT NOT NULL,
    data BLOB NOT NULL,
    created_at TEXT NOT NULL
);
"""

TABLES = ("tokens", "sms_codes", "transactions", "orders", "invoices", "uploads", "platform_config", "users")

CODE_INVALID = "验证码错误"
CODE_GONE = "验证码已失效，请重新获取"
CODE_TOO_MANY = "验证码错误次数过多，请重新获取"


def token_hash(token: str) -> str:
    return hashlib.sha256(token.encode("utf-8")).hexdigest()


class Store:
    def __init__(self, settings: Settings, clock: Clock) -> None:
        self.settings = settings
        self.clock = clock
        # Codes are short, so their stored form is keyed: a copied database file does not reveal them.
        self._code_key = secrets.token_bytes(32)
        self._lock = threading.RLock()
        self.db = sqlite3.connect(settings.db_path, check_same_thread=False, isolation_level=None)
        self.db.row_factory = sqlite3.Row
        self.db.execute("PRAGMA foreign_keys = ON")
        if settings.db_path != ":memory:":
            self.db.execute("PRAGMA journal_mode = WAL")
        self.db.executescript(SCHEMA)

    # -- plumbing -------------------------------------------------------------------------------

    def _tx(self):
        return _Transaction(self.db, self._lock)

    def _one(self, sql: str, params: tuple = ()) -> sqlite3.Row | None:
        with self._lock:
            return self.db.execute(sql, params).fetchone()

    def _all(self, sql: str, params: tuple = ()) -> list[sqlite3.Row]:
        with self._lock:
            return self.db.execute(sql, params).fetchall()

    def reset(self) -> None:
        with self._tx() as db:
            for table in TABLES:
                db.execute(f"DELETE FROM {table}")  # names from the fixed tuple above

    # -- SMS codes ------------------------------------------------------------------------------

    def _code_hash(self, phone: str, code: str) -> str:
        return hmac.new(self._code_key, f"{phone}:{code}".encode(), hashlib.sha256).hexdigest()

    def issue_code(self, phone: str) -> str:
        now = self.clock.ts()
        with self._tx() as db:
            row = db.execute("SELECT sent_ts FROM sms_codes WHERE phone = ?", (phone,)).fetchone()
            if row is not None and now - row["sent_ts"] < self.settings.resend_s:
                wait = int(self.settings.resend_s - (now - row["sent_ts"]) + 0.999)
                raise ApiError(429, f"验证码发送过于频繁，请 {max(wait, 1)} 秒后再试")
            code = f"{secrets.randbelow(1_000_000):06d}"
            db.execute(
                "INSERT OR REPLACE INTO sms_codes (phone, code_hash, sent_ts, expires_ts, attempts)"
                " VALUES (?, ?, ?, ?, 0)",
                (phone, self._code_hash(phone, code), now, now + self.settings.code_ttl_s),
            )
        return code

    def check_code(self, phone: str, code: str, consume: bool) -> None:
        """Raises a refusal unless `code` is the live code of `phone`; a consumed code is gone."""
        now = self.clock.ts()
        with self._tx() as db:
            row = db.execute("SELECT * FROM sms_codes WHERE phone = ?", (phone,)).fetchone()
            if row is None or row["code_hash"] is None or now >= row["expires_ts"]:
                raise ApiError(400, CODE_GONE)
            if not hmac.compare_digest(row["code_hash"], self._code_hash(phone, code)):
                attempts = row["attempts"] + 1
                if attempts >= self.settings.max_code_attempts:
                    db.execute("UPDATE sms_codes SET code_hash = NULL WHERE phone = ?", (phone,))
                    raise ApiError(400, CODE_TOO_MANY)
                db.execute("UPDATE sms_codes SET attempts = ? WHERE phone = ?", (attempts, phone))
                raise ApiError(400, CODE_INVALID)
            if consume:
                # Keep the row: its send time still holds back a new request for the resend window.
                db.execute("UPDATE sms_codes SET code_hash = NULL WHERE phone = ?", (phone,))

    def clear_sms_window(self) -> None:
        with self._tx() as db:
            db.execute("DELETE FROM sms_codes")

    # -- accounts and tokens --------------------------------------------------------------------

    def user_by_phone(self, phone: str) -> sqlite3.Row | None:
        return self._one("SELECT * FROM users WHERE phone = ?", (phone,))

    def user(self, pk: int) -> sqlite3.Row | None:
        return self._one("SELECT * FROM users WHERE id = ?", (pk,))

    def create_user(self, phone: str) -> tuple[sqlite3.Row, bool]:
        with self._tx() as db:
            row = db.execute("SELECT * FROM users WHERE phone = ?", (phone,)).fetchone()
            if row is not None:
                return row, False
            db.execute(
                "INSERT INTO users (user_id, phone, free_quota_total, created_at) VALUES (?, ?, ?, ?)",
                ("u_" + secrets.token_hex(6), phone, FREE_QUOTA_TOTAL, self.clock.iso()),
            )
            return db.execute("SELECT * FROM users WHERE phone = ?", (phone,)).fetchone(), True

    def issue_token(self, user_pk: int) -> tuple[str, str]:
        token = secrets.token_urlsafe(32)
        now = self.clock.ts()
        expires = now + self.settings.token_ttl_s
        with self._tx() as db:
            db.execute("DELETE FROM tokens WHERE expires_ts <= ?", (now,))
            db.execute(
                "INSERT INTO tokens (token_hash, user_pk, created_ts, expires_ts) VALUES (?, ?, ?, ?)",
                (token_hash(token), user_pk, now, expires),
            )
        return token, iso(dt.datetime.fromtimestamp(expires, dt.timezone.utc))

    def user_by_token(self, token: str) -> sqlite3.Row | None:
        return self._one(
            "SELECT users.* FROM tokens JOIN users ON users.id = tokens.user_pk"
            " WHERE tokens.token_hash = ? AND tokens.expires_ts > ?",
            (token_hash(token), self.clock.ts()),
        )

    def settle(self, user_pk: int) -> None:
        """Brings an account up to date: due demo payments, then expired points."""
        if self.settings.auto_pay_s > 0:
            due = self._all(
                "SELECT order_no FROM orders WHERE user_pk = ? AND status = 'pending' AND created_ts <= ?",
                (user_pk, self.clock.ts() - self.settings.auto_pay_s),
            )
            for row in due:
                self.pay_order(row["order_no"])
        user = self.user(user_pk)
        expires = parse_iso(user["credits_expires_at"]) if user else None
        if user and expires and expires <= self.clock.now() and user["balance"] > 0:
            with self._tx() as db:
                db.execute(
                    "UPDATE users SET balance = 0, credits_expires_at = NULL WHERE id = ?", (user_pk,)
                )
                self._add_tx(db, user_pk, "expire", -user["balance"], "点数到期清零")

    def _add_tx(self, db, user_pk: int, kind: str, amount: int, remark: str, at: str | None = None):
        db.execute(
            "INSERT INTO transactions (user_pk, type, amount, remark, created_at) VALUES (?, ?, ?, ?, ?)",
            (user_pk, kind, amount, remark, at or self.clock.iso()),
        )

    def is_vip(self, user: sqlite3.Row) -> bool:
        expires = parse_iso(user["vip_expires_at"])
        return bool(expires and expires > self.clock.now())

    def status(self, user: sqlite3.Row) -> dict:
        return {
            "balance": user["balance"],
            "is_vip": self.is_vip(user),
            "free_quota_total": user["free_quota_total"],
            "free_used_total": user["free_used_total"],
        }

    def profile(self, user: sqlite3.Row) -> dict:
        return {
            "user_id": user["user_id"],
            "phone": user["phone"],
            **self.status(user),
            "wechat_bound": bool(user["wechat_bound"]),
            "created_at": user["created_at"],
            "vip_expires_at": user["vip_expires_at"],
            "credits_expires_at": user["credits_expires_at"],
        }

    def transactions(self, user_pk: int, limit: int, offset: int) -> tuple[list[dict], int]:
        rows = self._all(
            "SELECT id, type, amount, remark, created_at FROM transactions WHERE user_pk = ?"
            " ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?",
            (user_pk, limit, offset),
        )
        total = self._one("SELECT COUNT(*) AS n FROM transactions WHERE user_pk = ?", (user_pk,))["n"]
        return [dict(r) for r in rows], total

    def add_transaction(self, user_pk: int, kind: str, amount: int, remark: str, at: str | None) -> None:
        with self._tx() as db:
            self._add_tx(db, user_pk, kind, amount, remark, at)

    def change_phone(self, user_pk: int, new_phone: str) -> None:
        with self._tx() as db:
            taken = db.execute("SELECT id FROM users WHERE phone = ?", (new_phone,)).fetchone()
            if taken is not None:
                raise ApiError(409, "该手机号已被其他账号使用")
            db.execute("UPDATE users SET phone = ? WHERE id = ?", (new_phone, user_pk))

    def delete_user(self, user_pk: int) -> None:
        with self._tx() as db:
            db.execute("DELETE FROM users WHERE id = ?", (user_pk,))

    def set_user_fields(self, user_pk: int, fields: dict) -> None:
        allowed = ("balance", "free_quota_total", "free_used_total", "vip_expires_at",
                   "credits_expires_at", "wechat_bound")
        with self._tx() as db:
            for name in allowed:  # column names only from this fixed list
                if name in fields:
                    db.execute(f"UPDATE users SET {name} = ? WHERE id = ?", (fields[name], user_pk))

    def export(self, user: sqlite3.Row) -> dict:
        pk = user["id"]
        orders = [
            {k: r[k] for k in ("order_no", "package", "channel", "price_fen", "points", "status", "created_at", "paid_at")}
            for r in self.orders(pk)
        ]
        txs, _ = self.transactions(pk, -1, 0)
        return {
            "exported_at": self.clock.iso(),
            "account": self.profile(user),
            "transactions": txs,
            "orders": orders,
            "invoices": self.invoices(pk),
        }

    # -- invoices -------------------------------------------------------------------------------

    def create_invoice(self, user_pk: int, title: str, tax_no: str, email: str) -> dict:
        with self._tx() as db:
            row = db.execute(
                "SELECT COALESCE(SUM(price_fen), 0) AS fen FROM orders"
                " WHERE user_pk = ? AND status = 'paid' AND invoiced = 0",
                (user_pk,),
            ).fetchone()
            if row["fen"] <= 0:
                raise ApiError(400, "暂无可开票金额：充值完成后才能申请发票")
            db.execute(
                "UPDATE orders SET invoiced = 1 WHERE user_pk = ? AND status = 'paid' AND invoiced = 0",
                (user_pk,),
            )
            cur = db.execute(
                "INSERT INTO invoices (user_pk, title, tax_no, email, amount_fen, status, created_at)"
                " VALUES (?, ?, ?, ?, ?, 'pending', ?)",
                (user_pk, title, tax_no, email, row["fen"], self.clock.iso()),
            )
            return self._invoice_view(
                db.execute("SELECT * FROM invoices WHERE id = ?", (cur.lastrowid,)).fetchone()
            )

    @staticmethod
    def _invoice_view(row: sqlite3.Row) -> dict:
        return {k: row[k] for k in ("id", "title", "tax_no", "amount_fen", "created_at", "email", "status")}

    def invoices(self, user_pk: int) -> list[dict]:
        rows = self._all(
            "SELECT * FROM invoices WHERE user_pk = ? ORDER BY created_at DESC, id DESC", (user_pk,)
        )
        return [self._invoice_view(r) for r in rows]

    # -- orders ---------------------------------------------------------------------------------

    def create_order(self, user_pk: int, package: str, channel: str, base_url: str) -> dict:
        pkg = PACKAGES[package]
        now = self.clock.now()
        order_no = f"OV{now:%Y%m%d%H%M%S}{secrets.randbelow(10**6):06d}"
        code_url = f"orvane-pay://{channel}/{order_no}"
        pay_url = f"{base_url}pay/alipay/{order_no}" if channel == "alipay" else None
        with self._tx() as db:
            db.execute(
                "INSERT INTO orders (order_no, user_pk, package, channel, price_fen, points, status,"
                " code_url, pay_url, created_at, created_ts) VALUES (?, ?, ?, ?, ?, ?, 'pending', ?, ?, ?, ?)",
                (order_no, user_pk, package, channel, pkg["price_fen"], pkg["points"], code_url, pay_url,
                 iso(now), now.timestamp()),
            )
        return self.order_view(self.order(order_no))

    def order(self, order_no: str) -> sqlite3.Row | None:
        return self._one("SELECT * FROM orders WHERE order_no = ?", (order_no,))

    def orders(self, user_pk: int | None) -> list[sqlite3.Row]:
        """Newest first; every account's when `user_pk` is None."""
        return self._all(
            "SELECT * FROM orders WHERE (? IS NULL OR user_pk = ?) ORDER BY created_ts DESC",
            (user_pk, user_pk),
        )

    @staticmethod
    def order_view(row: sqlite3.Row) -> dict:
        view = {k: row[k] for k in ("order_no", "status", "package", "channel", "price_fen", "points",
                                    "code_url", "created_at", "paid_at")}
        if row["pay_url"]:
            view["pay_url"] = row["pay_url"]
        return view

    def pay_order(self, order_no: str) -> bool:
        """Marks a pending order paid and credits it; False when it was paid or ended already."""
        with self._tx() as db:
            order = db.execute("SELECT * FROM orders WHERE order_no = ?", (order_no,)).fetchone()
            if order is None or order["status"] != "pending":
                return False
            user = db.execute("SELECT * FROM users WHERE id = ?", (order["user_pk"],)).fetchone()
            pkg = PACKAGES[order["package"]]
            now = self.clock.now()
            updates = {"balance": user["balance"] + order["points"]}
            credits_until = now + dt.timedelta(days=pkg["valid_days"])
            old_credits = parse_iso(user["credits_expires_at"])
            if old_credits and old_credits > credits_until:
                credits_until = old_credits
            updates["credits_expires_at"] = iso(credits_until)
            if pkg["vip_days"]:
                old_vip = parse_iso(user["vip_expires_at"])
                start = old_vip if old_vip and old_vip > now else now
                updates["vip_expires_at"] = iso(start + dt.timedelta(days=pkg["vip_days"]))
            db.execute(
                "UPDATE users SET balance = ?, credits_expires_at = ?, vip_expires_at = COALESCE(?, vip_expires_at)"
                " WHERE id = ?",
                (updates["balance"], updates["credits_expires_at"], updates.get("vip_expires_at"), user["id"]),
            )
            db.execute("UPDATE orders SET status = 'paid', paid_at = ? WHERE order_no = ?", (iso(now), order_no))
            self._add_tx(db, user["id"], "recharge", order["points"], f"{pkg['name']} · 订单 {order_no}")
        return True

    ORDER_ENDS = ("failed", "closed")

    def end_order(self, order_no: str, status: str) -> bool:
        """A pending order the payment side gave up on ("failed") or timed out ("closed")."""
        with self._tx() as db:
            cursor = db.execute("UPDATE orders SET status = ? WHERE order_no = ? AND status = 'pending'",
                                (status, order_no))
            return cursor.rowcount == 1

    # -- platform configuration and pictures ----------------------------------------------------

    def config(self) -> tuple[dict, str | None]:
        row = self._one("SELECT body, updated_at FROM platform_config WHERE id = 1")
        if row is None:
            return default_config(), None
        return json.loads(row["body"]), row["updated_at"]

    def put_config(self, config: dict) -> str:
        at = self.clock.iso()
        with self._tx() as db:
            db.execute(
                "INSERT OR REPLACE INTO platform_config (id, body, updated_at) VALUES (1, ?, ?)",
                (json.dumps(config, ensure_ascii=False), at),
            )
        return at

    def save_upload(self, content_type: str, data: bytes) -> str:
        upload_id = secrets.token_urlsafe(12)
        with self._tx() as db:
            db.execute(
                "INSERT INTO uploads (id, content_type, data, created_at) VALUES (?, ?, ?, ?)",
                (upload_id, content_type, data, self.clock.iso()),
            )
        return upload_id

    def upload(self, upload_id: str) -> sqlite3.Row | None:
        return self._one("SELECT content_type, data FROM uploads WHERE id = ?", (upload_id,))


class _Transaction:
    """`with store._tx() as db:` runs the block in one IMMEDIATE transaction under the store's lock."""

    def __init__(self, db: sqlite3.Connection, lock: threading.RLock) -> None:
        self.db = db
        self.lock = lock
        self.outer = False

    def __enter__(self) -> sqlite3.Connection:
        self.lock.acquire()
        self.outer = not self.db.in_transaction
        if self.outer:
            self.db.execute("BEGIN IMMEDIATE")
        return self.db

    def __exit__(self, exc_type, exc, tb) -> None:
        try:
            if self.outer:
                if exc_type is not None and not issubclass(exc_type, ApiError):
                    self.db.execute("ROLLBACK")
                else:
                    # A refusal may still have recorded something (a failed code attempt).
                    self.db.execute("COMMIT")
        finally:
            self.lock.release()
