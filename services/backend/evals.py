"""The evaluation endpoints: eval sets, runs streamed as JSON lines, sessions and their matrix,
prompt reports and agent runs, output folders, best-of-N data and the input comparison.

State lives on disk in a temporary folder of this process (ORVANE_EVALS_DIR overrides it). No model
is called: every run writes a deterministic page built from the model id and the input file."""

from __future__ import annotations

import asyncio
import atexit
import datetime as dt
import hashlib
import json
import os
import re
import shutil
import signal
import tempfile
import threading
import time
import uuid
from pathlib import Path
from typing import Any

from starlette.requests import Request
from starlette.responses import HTMLResponse, JSONResponse, Response, StreamingResponse
from starlette.routing import Route

from pngimage import png_data_url, render_png

MODELS = ["gpt-4.1-stub", "claude-sonnet-stub", "gemini-pro-stub", "flaky-stub"]
STACKS = ["html_tailwind", "html_css", "react_tailwind", "vue_tailwind"]
SAFE_NAME = re.compile(r"^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$")
TASK_DELAY_S = float(os.environ.get("ORVANE_EVALS_TASK_DELAY_MS", "60")) / 1000


class EvalError(Exception):
    def __init__(self, status: int, detail: str):
        super().__init__(detail)
        self.status, self.detail = status, detail


def _now_iso() -> str:
    return dt.datetime.now(dt.timezone.utc).isoformat()


def _safe(name: str) -> str:
    if not isinstance(name, str) or not SAFE_NAME.match(name) or ".." in name:
        raise EvalError(404, "not found")
    return name


def _provider(model: str) -> str:
    if model.startswith("gpt"):
        return "openai"
    if model.startswith("claude"):
        return "anthropic"
    if model.startswith("gemini"):
        return "gemini"
    return "other"


def _page(model: str, filename: str, stack: str) -> str:
    hue = int(hashlib.sha256(f"{model}/{filename}".encode()).hexdigest()[:4], 16) % 360
    return (f"<!doctype html><html><head><meta charset='utf-8'><title>{filename}</title></head>"
            f"<body style='margin:0;font-family:sans-serif;background:hsl({hue},60%,92%)'>"
            f"<h1 id='model'>{model}</h1><p id='input'>{filename}</p><p>{stack}</p>"
            "<script>try{document.body.dataset.storage=String(parent.localStorage.length)}"
            "catch(e){document.body.dataset.storage='blocked'}</script></body></html>")


def _remove_at_exit(folder: Path) -> None:
    """Removes a folder of our own when the process ends, also on SIGTERM (the supervisor's stop).

    uvicorn turns SIGTERM and SIGINT into a normal shutdown once it serves; before that (while the
    app is built) the default action would end the process without running exit handlers, so a
    SIGTERM is made a SystemExit until then."""
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    if threading.current_thread() is threading.main_thread() and signal.getsignal(signal.SIGTERM) == signal.SIG_DFL:
        signal.signal(signal.SIGTERM, _exit_on_signal)


def _exit_on_signal(signum, frame):
    raise SystemExit(128 + signum)


class EvalStore:
    def __init__(self, root: Path | None = None):
        given = root or os.environ.get("ORVANE_EVALS_DIR")
        self.root = Path(given) if given else Path(tempfile.mkdtemp(prefix="orvane-evals-"))
        if not given:
            _remove_at_exit(self.root)
        self.failed_once: set[tuple[str, str]] = set()
        self.seed()

    # Layout --------------------------------------------------------------------------------

    @property
    def sets_dir(self) -> Path:
        return self.root / "sets"

    @property
    def results_dir(self) -> Path:
        return self.root / "results"

    @property
    def reports_dir(self) -> Path:
        return self.root / "prompt_reports"

    @property
    def runs_dir(self) -> Path:
        return self.root / "agent_runs"

    @property
    def sessions_file(self) -> Path:
        return self.root / "sessions.json"

    def seed(self) -> None:
        for sub in ("sets", "results", "prompt_reports", "agent_runs", "inputs"):
            (self.root / sub).mkdir(parents=True, exist_ok=True)
        image_set = self.sets_dir / "landing-pages"
        if not image_set.exists():
            (image_set / "inputs").mkdir(parents=True)
            (image_set / "meta.json").write_text(json.dumps({"display_name": "Landing pages", "kind": "image"}))
            for name in ("hero.png", "pricing.png", "signup.png"):
                (image_set / "inputs" / name).write_bytes(render_png(48, 32, name))
        text_set = self.sets_dir / "product-briefs"
        if not text_set.exists():
            text_set.mkdir(parents=True)
            (text_set / "meta.json").write_text(json.dumps({"display_name": "Product briefs", "kind": "text"}))
            briefs = [{"id": "coffee-shop", "title": "Coffee shop", "brief": "A one-page site for a coffee shop."},
                      {"id": "dashboard", "title": "Dashboard", "brief": "An analytics dashboard with three cards."}]
            (text_set / "briefs.json").write_text(json.dumps(briefs))
        legacy = self.root / "inputs"
        for name in ("legacy-a.png", "legacy-b.png"):
            if not (legacy / name).exists():
                (legacy / name).write_bytes(render_png(40, 30, name))
        if not self.sessions_file.exists():
            self.sessions_file.write_text("[]")

    def reset(self) -> None:
        for sub in ("sets", "results", "prompt_reports", "agent_runs", "inputs"):
            shutil.rmtree(self.root / sub, ignore_errors=True)
        self.sessions_file.unlink(missing_ok=True)
        self.failed_once.clear()
        self.seed()

    # Sets ----------------------------------------------------------------------------------

    def set_names(self) -> list[str]:
        return sorted(p.name for p in self.sets_dir.iterdir() if (p / "meta.json").is_file())

    def set_files(self, name: str) -> tuple[str, list[dict]]:
        folder = self.sets_dir / _safe(name)
        meta_file = folder / "meta.json"
        if not meta_file.is_file():
            raise EvalError(404, f"eval set '{name}' not found")
        meta = json.loads(meta_file.read_text())
        if meta.get("kind") == "text":
            return "text", json.loads((folder / "briefs.json").read_text())
        inputs = folder / "inputs"
        files = sorted(p.name for p in inputs.iterdir() if p.suffix.lower() == ".png") if inputs.is_dir() else []
        return "image", [{"filename": f} for f in files]

    def set_entry(self, name: str) -> dict:
        meta = json.loads((self.sets_dir / name / "meta.json").read_text())
        return {"name": name, "display_name": meta.get("display_name", name),
                "image_count": len(self.set_files(name)[1])}

    # Sessions ------------------------------------------------------------------------------

    def sessions(self) -> list[dict]:
        return json.loads(self.sessions_file.read_text())

    def save_sessions(self, sessions: list[dict]) -> None:
        tmp = self.sessions_file.with_suffix(".tmp")
        tmp.write_text(json.dumps(sessions))
        tmp.replace(self.sessions_file)

    def create_session(self, eval_set: str, name: str | None) -> dict:
        self.set_files(eval_set)
        sessions = self.sessions()
        for s in sessions:
            s["is_active"] = False
        stamp = dt.datetime.now(dt.timezone.utc)
        session = {"session_id": uuid.uuid4().hex[:12], "name": name or f"{eval_set} {stamp:%Y-%m-%d %H:%M:%S}",
                   "eval_set": eval_set, "is_active": True, "created_at": stamp.isoformat(),
                   "model_order": [], "model_notes": {}, "runs": []}
        sessions.insert(0, session)
        self.save_sessions(sessions)
        return session

    def find_session(self, sessions: list[dict], session_id: str) -> dict:
        for s in sessions:
            if s["session_id"] == session_id:
                return s
        raise EvalError(404, "session not found")

    def matrix(self, session_id: str) -> dict:
        session = self.find_session(self.sessions(), session_id)
        try:
            kind, files = self.set_files(session["eval_set"])
            set_missing = False
        except EvalError:
            kind, files, set_missing = "image", [], True
        if kind == "text":
            rows = [{"filename": b["id"], "title": b.get("title"), "brief": b.get("brief", "")} for b in files]
        else:
            rows = [{"filename": f["filename"],
                     "image_url": f"/eval-sets/{session['eval_set']}/images/{f['filename']}"} for f in files]
        known = {r["filename"] for r in rows}
        runs = session["runs"]
        if set_missing:
            seen = []
            for r in runs:
                if r["filename"] not in seen:
                    seen.append(r["filename"])
            rows = [{"filename": f} for f in seen]
            known = set(seen)
        models = [m for m in session["model_order"]]
        for r in runs:
            if r["model"] not in models:
                models.append(r["model"])
        cells = {}
        for r in sorted(runs, key=lambda r: r["created_at"], reverse=True):
            if r["filename"] in known:
                cells.setdefault((r["filename"], r["model"]), []).append({**r, "is_stale": False})
        public = {k: v for k, v in session.items() if k not in ("runs", "model_order", "model_notes")}
        return {"session": public, "models": models, "model_notes": session["model_notes"], "rows": rows,
                "cells": [{"filename": f, "model": m, "runs": v} for (f, m), v in cells.items()],
                "set_missing": set_missing,
                "unmatched_run_count": sum(1 for r in runs if r["filename"] not in known)}

    # Records -------------------------------------------------------------------------------

    def record_run(self, model: str, filename: str, stack: str, ok: bool) -> dict:
        run_id = uuid.uuid4().hex[:16]
        generation_id = uuid.uuid4().hex[:12]
        created = _now_iso()
        seed = int(hashlib.sha256(f"{model}/{filename}".encode()).hexdigest()[:6], 16)
        duration = 800 + seed % 4000
        cost = round(0.002 + (seed % 900) / 10000, 4)
        page = _page(model, filename, stack)
        events = [
            {"type": "llm_call_start", "step": 1, "api_model_name": model,
             "request": {"model": model, "messages": [{"role": "user", "content": f"Build {filename}"}]}},
            {"type": "stream_delta", "step": 1, "text": "<!doctype"},
            {"type": "llm_call_end", "step": 1, "thinking_text": "Plan the **layout** first.",
             "assistant_text": "Creating the page.",
             "usage": {"input": 1200, "output": 800, "cache_read": 0, "cache_write": 0, "cost_usd": cost,
                       "duration_ms": duration // 2, "thinking_ms": 300}},
            {"type": "tool_call_start", "step": 1, "tool_event_id": "t1", "name": "create_file",
             "arguments": {"path": "index.html", "content": page}},
        ]
        if ok:
            shots = [{"viewport": v, "image_url": png_data_url(w, h, f"{model}/{filename}/{v}")}
                     for v, w, h in (("desktop", 64, 40), ("mobile", 20, 40))]
            events += [
                {"type": "tool_call_end", "step": 1, "tool_event_id": "t1", "name": "create_file", "ok": True,
                 "duration_ms": 12, "summary": {"path": "index.html"}, "result": "written"},
                {"type": "tool_call_start", "step": 1, "tool_event_id": "t2", "name": "screenshot_preview",
                 "arguments": {"viewports": ["desktop", "mobile"]}},
                {"type": "tool_call_end", "step": 1, "tool_event_id": "t2", "name": "screenshot_preview", "ok": True,
                 "duration_ms": 40, "summary": {"screenshots": shots}, "result": "2 screenshots"},
                {"type": "run_end", "status": "completed", "total_duration_ms": duration, "error": None}]
        else:
            events.append({"type": "run_end", "status": "failed", "total_duration_ms": duration,
                           "error": "stand-in failure on first attempt"})
        run = {"run_id": run_id, "generation_id": generation_id, "entry_point": "eval", "variant_index": 0,
               "model": model, "provider": _provider(model), "stack": stack, "generation_type": "create",
               "status": "completed" if ok else "failed", "created_at": created, "total_cost_usd": cost,
               "total_duration_ms": duration, "error": None if ok else "stand-in failure on first attempt",
               "has_unpriced_calls": False, "llm_time_ms": duration // 2, "tool_time_ms": 52 if ok else 0,
               "num_llm_calls": 1, "num_tool_calls": 2 if ok else 1, "input_tokens": 1200, "output_tokens": 800,
               "cache_read_tokens": 0, "total_tokens": 2000}
        (self.runs_dir / f"{run_id}.json").write_text(json.dumps({"run": run, "events": events}))
        (self.runs_dir / f"{run_id}.html").write_text(page)
        report = {"provider": _provider(model), "model": model, "api_model_name": model,
                  "session_id": generation_id, "turn": 1, "created_at": created,
                  "usage": {"input_tokens": 1200, "output_tokens": 800, "cache_read": 0, "cache_write": 0,
                            "total_tokens": 2000, "cache_hit_rate_percent": 0.0, "cost_usd": cost},
                  "request": events[0]["request"]}
        (self.reports_dir / f"{generation_id}-turn1.json").write_text(json.dumps(report))
        if ok:
            folder = self.results_dir / dt.date.today().isoformat() / model
            folder.mkdir(parents=True, exist_ok=True)
            (folder / (Path(filename).stem + ".html")).write_text(page)
        return run

    def prune(self, folder: Path, max_age_days: float, suffixes: tuple[str, ...]) -> tuple[int, int]:
        cutoff = time.time() - max_age_days * 86400
        count = freed = 0
        for path in folder.iterdir():
            if path.suffix in suffixes and path.stat().st_mtime < cutoff:
                freed += path.stat().st_size
                path.unlink()
                count += path.suffix == suffixes[0]
        return count, freed


def _diff(left: Any, right: Any, path: str) -> tuple[str, Any, Any] | None:
    if type(left) is not type(right):
        return path, left, right
    if isinstance(left, dict):
        for key in list(left) + [k for k in right if k not in left]:
            if key not in left or key not in right:
                return f"{path}.{key}", left.get(key), right.get(key)
            found = _diff(left[key], right[key], f"{path}.{key}")
            if found:
                return found
        return None
    if isinstance(left, list):
        for i in range(max(len(left), len(right))):
            if i >= len(left) or i >= len(right):
                return f"{path}[{i}]", left[i] if i < len(left) else None, right[i] if i < len(right) else None
            found = _diff(left[i], right[i], f"{path}[{i}]")
            if found:
                return found
        return None
    return None if left == right else (path, left, right)


def _summary(value: Any) -> str:
    if isinstance(value, dict):
        return f"object with keys: {', '.join(list(value)[:8])}" if value else "empty object"
    if isinstance(value, list):
        return f"list of {len(value)}"
    text = json.dumps(value)
    return text if len(text) <= 80 else text[:80] + "…"


def _input_items(text: Any, side: str) -> list:
    try:
        data = json.loads(text) if isinstance(text, str) else None
    except ValueError:
        raise EvalError(400, f"{side} JSON is not valid JSON") from None
    if isinstance(data, dict) and isinstance(data.get("input"), list):
        return data["input"]
    if isinstance(data, list):
        return data
    raise EvalError(400, f"{side} JSON must be a request with an 'input' list or an input list")


def compare_inputs(left_text: Any, right_text: Any) -> dict:
    left, right = _input_items(left_text, "Left"), _input_items(right_text, "Right")
    prefix = 0
    while prefix < min(len(left), len(right)) and left[prefix] == right[prefix]:
        prefix += 1
    difference = None
    if left != right:
        path, lv, rv = _diff(left, right, "input") or ("input", left, right)
        difference = {"path": path, "left_summary": _summary(lv), "right_summary": _summary(rv),
                      "left_value": lv, "right_value": rv}
    formatted = (f"{prefix} shared item(s); left {len(left)}, right {len(right)}. "
                 + (f"First difference at {difference['path']}." if difference else "No difference."))
    return {"common_prefix_items": prefix, "left_item_count": len(left), "right_item_count": len(right),
            "difference": difference, "formatted": formatted}


def eval_routes(store: EvalStore, test_control: bool) -> list[Route]:
    async def body(request: Request) -> dict:
        try:
            data = json.loads(await request.body() or b"null")
        except ValueError:
            raise EvalError(400, "request body is not valid JSON") from None
        if not isinstance(data, dict):
            raise EvalError(422, "request body must be a JSON object")
        return data

    def handler(fn):
        async def wrapped(request: Request) -> Response:
            try:
                return await fn(request)
            except EvalError as err:
                return JSONResponse({"detail": err.detail}, status_code=err.status)
        return wrapped

    async def models(request):
        return JSONResponse({"models": MODELS, "stacks": STACKS})

    async def eval_sets(request):
        return JSONResponse([store.set_entry(n) for n in store.set_names()])

    async def eval_set(request):
        name = request.path_params["name"]
        kind, files = store.set_files(name)
        return JSONResponse({"name": name, "kind": kind, ("briefs" if kind == "text" else "images"): files})

    async def set_image(request):
        name, filename = _safe(request.path_params["name"]), _safe(request.path_params["filename"])
        path = store.sets_dir / name / "inputs" / filename
        if not path.is_file():
            raise EvalError(404, "image not found")
        return Response(path.read_bytes(), media_type="image/png")

    async def input_files(request):
        folder = store.root / "inputs"
        return JSONResponse([{"path": f"inputs/{p.name}", "name": p.name} for p in sorted(folder.iterdir())])

    async def run_stream(request):
        data = await body(request)
        chosen = [m for m in data.get("models") or [] if isinstance(m, str)]
        if not chosen:
            raise EvalError(422, "no models given")
        stack = data.get("stack") if isinstance(data.get("stack"), str) else "html_tailwind"
        diff_mode = bool(data.get("diff_mode"))
        set_name = data.get("set_name")
        requested = [f for f in data.get("files") or [] if isinstance(f, str)]
        session = None
        if isinstance(set_name, str) and set_name:
            _, entries = store.set_files(set_name)
            names = [e.get("filename") or e.get("id") for e in entries]
            files = [f for f in requested if f in names] if requested else names
            sessions = store.sessions()
            active = next((s for s in sessions if s["is_active"] and s["eval_set"] == set_name), None)
            session = active or store.create_session(set_name, None)
        else:
            files = [Path(f).name for f in requested]
        today = store.results_dir / dt.date.today().isoformat()
        tasks, skipped = [], 0
        for model in chosen:
            for f in files:
                if diff_mode and (today / model / (Path(f).stem + ".html")).exists():
                    skipped += 1
                else:
                    tasks.append((model, f))

        async def lines():
            yield json.dumps({"type": "start", "total_tasks": len(tasks), "total_skipped_existing": skipped,
                              "diff_mode": diff_mode}) + "\n"
            done, outputs = 0, []
            for index, model in enumerate(chosen):
                yield json.dumps({"type": "model_start", "model": model, "model_index": index + 1,
                                  "total_models": len(chosen), "model_skipped_existing": 0}) + "\n"
                for m, f in tasks:
                    if m != model:
                        continue
                    await asyncio.sleep(TASK_DELAY_S)
                    ok = not (model.startswith("flaky") and (model, f) not in store.failed_once)
                    if not ok:
                        store.failed_once.add((model, f))
                    run = store.record_run(model, f, stack, ok)
                    if session is not None:
                        sessions = store.sessions()
                        target = store.find_session(sessions, session["session_id"])
                        target["runs"].append({"run_id": run["run_id"], "filename": f, "model": model,
                                               "status": run["status"], "created_at": run["created_at"],
                                               "total_duration_ms": run["total_duration_ms"],
                                               "total_cost_usd": run["total_cost_usd"], "source": "eval"})
                        store.save_sessions(sessions)
                    done += 1
                    message = {"type": "task_complete", "global_completed_tasks": done,
                               "global_total_tasks": len(tasks), "input_file": f, "success": ok, "model": model}
                    if ok:
                        outputs.append(f"{model}/{Path(f).stem}.html")
                    else:
                        message["error"] = run["error"]
                    yield json.dumps(message) + "\n"
            # The last line carries no line feed on purpose: readers must not need one.
            yield json.dumps({"type": "complete", "completed_tasks": done, "total_tasks": len(tasks),
                              "output_files": outputs})

        return StreamingResponse(lines(), media_type="application/x-ndjson")

    async def active_session(request):
        return JSONResponse(next((s for s in _public_sessions() if s["is_active"]), None))

    def _public_sessions():
        return [{k: s[k] for k in ("session_id", "name", "eval_set", "is_active", "created_at")}
                for s in store.sessions()]

    async def list_sessions(request):
        return JSONResponse({"sessions": _public_sessions()})

    async def create_session(request):
        data = await body(request)
        eval_set = data.get("eval_set")
        if not isinstance(eval_set, str):
            raise EvalError(422, "'eval_set' is required")
        name = data.get("name") if isinstance(data.get("name"), str) and data.get("name").strip() else None
        session = store.create_session(eval_set, name)
        return JSONResponse({"session_id": session["session_id"], "name": session["name"]})

    async def activate(request):
        sessions = store.sessions()
        target = store.find_session(sessions, request.path_params["id"])
        for s in sessions:
            s["is_active"] = s is target
        store.save_sessions(sessions)
        return JSONResponse({"ok": True})

    async def matrix(request):
        return JSONResponse(store.matrix(request.path_params["id"]))

    async def model_order(request):
        data = await body(request)
        order = data.get("models")
        if not isinstance(order, list) or not all(isinstance(m, str) for m in order):
            raise EvalError(422, "'models' must be a list of model ids")
        sessions = store.sessions()
        store.find_session(sessions, request.path_params["id"])["model_order"] = order
        store.save_sessions(sessions)
        return Response(status_code=204)

    async def model_notes(request):
        data = await body(request)
        if not isinstance(data.get("model"), str) or not isinstance(data.get("notes"), str):
            raise EvalError(422, "'model' and 'notes' must be strings")
        sessions = store.sessions()
        store.find_session(sessions, request.path_params["id"])["model_notes"][data["model"]] = data["notes"]
        store.save_sessions(sessions)
        return Response(status_code=204)

    async def output_folders(request):
        folders = []
        for day in sorted(store.results_dir.iterdir(), reverse=True):
            for model in sorted(day.iterdir()):
                folders.append({"name": f"{day.name}/{model.name}", "path": f"results/{day.name}/{model.name}"})
        return JSONResponse(folders)

    async def best_of_n(request):
        keys = sorted((k for k in request.query_params if re.fullmatch(r"folder\d+", k)), key=lambda k: int(k[6:]))
        if not keys:
            raise EvalError(422, "no folders given")
        results = store.results_dir.resolve()
        folders = []
        for key in keys:
            path = (store.root / request.query_params[key]).resolve()
            if results not in path.parents or not path.is_dir():
                raise EvalError(404, f"folder '{request.query_params[key]}' not found")
            folders.append(path)
        common = set.intersection(*({p.name for p in f.glob("*.html")} for f in folders))
        evals = []
        for name in sorted(common):
            evals.append({"input": png_data_url(48, 32, name.replace(".html", ".png")),
                          "outputs": [(f / name).read_text() for f in folders]})
        return JSONResponse({"evals": evals, "folder_names": [f"{f.parent.name}/{f.name}" for f in folders]})

    async def input_compare(request):
        data = await body(request)
        return JSONResponse(compare_inputs(data.get("left_json"), data.get("right_json")))

    def _listing(folder: Path) -> tuple[list[Path], int]:
        files = sorted(folder.glob("*.json"))
        return files, sum(p.stat().st_size for p in folder.iterdir())

    async def prompt_reports(request):
        files, total = _listing(store.reports_dir)
        reports = []
        for path in files:
            content = json.loads(path.read_text())
            usage = content.get("usage") or {}
            reports.append({"filename": path.name, "session_id": content.get("session_id"),
                            "turn": content.get("turn"), "provider": content.get("provider"),
                            "model": content.get("model"), "created_at": content.get("created_at"),
                            "size_bytes": path.stat().st_size, "cost_usd": usage.get("cost_usd")})
        return JSONResponse({"reports": reports, "total_size_bytes": total,
                             "reports_directory": str(store.reports_dir)})

    async def prompt_report(request):
        name = _safe(request.query_params.get("filename", ""))
        path = store.reports_dir / name
        if not path.is_file():
            raise EvalError(404, "report not found")
        return JSONResponse(json.loads(path.read_text()))

    def _age(data: dict) -> float:
        days = data.get("max_age_days")
        if not isinstance(days, (int, float)) or isinstance(days, bool) or days < 0:
            raise EvalError(422, "'max_age_days' must be a non-negative number")
        return days

    async def prune_reports(request):
        count, freed = store.prune(store.reports_dir, _age(await body(request)), (".json",))
        return JSONResponse({"deleted_count": count, "freed_bytes": freed})

    async def agent_runs(request):
        files, total = _listing(store.runs_dir)
        keys = ("run_id", "generation_id", "entry_point", "variant_index", "model", "status", "created_at",
                "total_cost_usd", "total_duration_ms")
        runs = [{k: json.loads(p.read_text())["run"].get(k) for k in keys} for p in files]
        return JSONResponse({"runs": runs, "total_size_bytes": total, "runs_directory": str(store.runs_dir)})

    async def agent_run(request):
        path = store.runs_dir / (_safe(request.path_params["id"]) + ".json")
        if not path.is_file():
            raise EvalError(404, "run not found")
        record = json.loads(path.read_text())
        if request.query_params.get("include_stream_deltas") != "true":
            record["events"] = [e for e in record["events"] if e.get("type") != "stream_delta"]
        return JSONResponse(record)

    async def agent_run_output(request):
        path = store.runs_dir / (_safe(request.path_params["id"]) + ".html")
        if not path.is_file():
            raise EvalError(404, "run output not found")
        return HTMLResponse(path.read_text())

    async def prune_runs(request):
        count, freed = store.prune(store.runs_dir, _age(await body(request)), (".json", ".html"))
        return JSONResponse({"deleted_count": count, "freed_bytes": freed})

    routes = [
        Route("/models", models, methods=["GET"]),
        Route("/eval-sets", eval_sets, methods=["GET"]),
        Route("/eval-sets/{name}", eval_set, methods=["GET"]),
        Route("/eval-sets/{name}/images/{filename}", set_image, methods=["GET"]),
        Route("/eval_input_files", input_files, methods=["GET"]),
        Route("/run_evals_stream", run_stream, methods=["POST"]),
        Route("/eval-sessions/active", active_session, methods=["GET"]),
        Route("/eval-sessions", list_sessions, methods=["GET"]),
        Route("/eval-sessions", create_session, methods=["POST"]),
        Route("/eval-sessions/{id}/activate", activate, methods=["POST"]),
        Route("/eval-sessions/{id}/matrix", matrix, methods=["GET"]),
        Route("/eval-sessions/{id}/model-order", model_order, methods=["PUT"]),
        Route("/eval-sessions/{id}/model-notes", model_notes, methods=["PUT"]),
        Route("/output_folders", output_folders, methods=["GET"]),
        Route("/best-of-n-evals", best_of_n, methods=["GET"]),
        Route("/openai-input-compare", input_compare, methods=["POST"]),
        Route("/prompt-reports", prompt_reports, methods=["GET"]),
        Route("/prompt-reports/content", prompt_report, methods=["GET"]),
        Route("/prompt-reports/prune", prune_reports, methods=["POST"]),
        Route("/agent-runs", agent_runs, methods=["GET"]),
        Route("/agent-runs/prune", prune_runs, methods=["POST"]),
        Route("/agent-runs/{id}", agent_run, methods=["GET"]),
        Route("/agent-runs/{id}/output", agent_run_output, methods=["GET"]),
    ]
    if test_control:
        async def reset(request):
            store.reset()
            return JSONResponse({"ok": True})

        async def age(request):
            """Backdates every record of a kind, or one named record, by `days`."""
            data = await body(request)
            folder = {"prompt-reports": store.reports_dir, "agent-runs": store.runs_dir}.get(data.get("kind"))
            days = data.get("days")
            if folder is None or not isinstance(days, (int, float)):
                raise EvalError(422, "'kind' and 'days' are required")
            stem = data.get("id")
            when = time.time() - days * 86400
            touched = 0
            for path in folder.iterdir():
                if stem is None or path.stem == stem:
                    os.utime(path, (when, when))
                    touched += 1
            return JSONResponse({"touched": touched})

        async def remove_set(request):
            shutil.rmtree(store.sets_dir / _safe(request.path_params["name"]), ignore_errors=True)
            return JSONResponse({"ok": True})

        routes += [Route("/__test__/evals/reset", reset, methods=["POST"]),
                   Route("/__test__/evals/age", age, methods=["POST"]),
                   Route("/__test__/evals/sets/{name}", remove_set, methods=["DELETE"])]
    return [Route(r.path, handler(r.endpoint), methods=list(r.methods or [])) for r in routes]
