"""The evaluation endpoints against the real server: runs over sets, sessions, records and pruning."""

import json
import os
import signal
import subprocess
from pathlib import Path

import pytest

from evals import compare_inputs
from support import BACKEND_DIR, Backend


@pytest.fixture(autouse=True)
def _fresh_evals(backend):
    assert backend.json("POST", "/__test__/evals/reset")[0] == 200


def stream(backend, body):
    status, headers, data = backend.request("POST", "/run_evals_stream", body)
    assert status == 200, data
    text = data.decode()
    assert not text.endswith("\n")  # the reader must cope with a last line without a line feed
    return [json.loads(line) for line in text.split("\n") if line]


def test_run_over_a_set_attaches_to_the_session_and_fills_the_matrix(backend):
    sets = backend.json("GET", "/eval-sets")[1]
    assert {s["name"]: s["image_count"] for s in sets} == {"landing-pages": 3, "product-briefs": 2}
    assert backend.json("GET", "/eval-sessions/active")[1] is None

    lines = stream(backend, {"models": ["gpt-4.1-stub", "flaky-stub"], "stack": "html_tailwind", "files": [],
                             "diff_mode": False, "set_name": "landing-pages"})
    assert [m["type"] for m in lines].count("task_complete") == 6
    assert lines[0] == {"type": "start", "total_tasks": 6, "total_skipped_existing": 0, "diff_mode": False}
    assert lines[-1]["type"] == "complete" and lines[-1]["completed_tasks"] == 6
    failed = [m for m in lines if m["type"] == "task_complete" and not m["success"]]
    assert {m["model"] for m in failed} == {"flaky-stub"} and all(m["error"] for m in failed)

    active = backend.json("GET", "/eval-sessions/active")[1]
    assert active["eval_set"] == "landing-pages"
    matrix = backend.json("GET", f"/eval-sessions/{active['session_id']}/matrix")[1]
    assert matrix["models"] == ["gpt-4.1-stub", "flaky-stub"] and not matrix["set_missing"]
    assert len(matrix["rows"]) == 3 and len(matrix["cells"]) == 6
    status, headers, png = backend.request("GET", matrix["rows"][0]["image_url"])
    assert status == 200 and png.startswith(b"\x89PNG")

    run_id = matrix["cells"][0]["runs"][0]["run_id"]
    record = backend.json("GET", f"/agent-runs/{run_id}?include_stream_deltas=false")[1]
    assert "stream_delta" not in [e["type"] for e in record["events"]]
    with_deltas = backend.json("GET", f"/agent-runs/{run_id}?include_stream_deltas=true")[1]
    assert "stream_delta" in [e["type"] for e in with_deltas["events"]]
    status, _, page = backend.request("GET", f"/agent-runs/{run_id}/output")
    assert status == 200 and b"<html>" in page

    # Re-running the failures over the same set succeeds now; diff mode skips what exists.
    again = stream(backend, {"models": ["flaky-stub"], "stack": "html_tailwind", "diff_mode": True,
                             "files": [m["input_file"] for m in failed], "set_name": "landing-pages"})
    assert all(m["success"] for m in again if m["type"] == "task_complete")
    skipped = stream(backend, {"models": ["gpt-4.1-stub"], "stack": "html_tailwind", "diff_mode": True,
                               "files": [], "set_name": "landing-pages"})
    assert skipped[0]["total_tasks"] == 0 and skipped[0]["total_skipped_existing"] == 3


def test_sessions_order_notes_and_a_set_that_is_gone(backend):
    created = backend.json("POST", "/eval-sessions", {"eval_set": "product-briefs", "name": "Briefs A"})[1]
    sid = created["session_id"]
    stream(backend, {"models": ["gemini-pro-stub"], "stack": "html_css", "files": ["dashboard"],
                     "diff_mode": False, "set_name": "product-briefs"})
    assert backend.request("PUT", f"/eval-sessions/{sid}/model-order", {"models": ["x", "gemini-pro-stub"]})[0] == 204
    assert backend.request("PUT", f"/eval-sessions/{sid}/model-notes", {"model": "x", "notes": ""})[0] == 204
    matrix = backend.json("GET", f"/eval-sessions/{sid}/matrix")[1]
    assert matrix["models"] == ["x", "gemini-pro-stub"] and matrix["model_notes"] == {"x": ""}
    assert {r["filename"]: r["title"] for r in matrix["rows"]} == {"coffee-shop": "Coffee shop", "dashboard": "Dashboard"}

    other = backend.json("POST", "/eval-sessions", {"eval_set": "landing-pages"})[1]
    assert backend.json("GET", "/eval-sessions/active")[1]["session_id"] == other["session_id"]
    assert backend.json("POST", f"/eval-sessions/{sid}/activate")[0] == 200
    assert backend.json("GET", "/eval-sessions/active")[1]["session_id"] == sid

    assert backend.json("DELETE", "/__test__/evals/sets/product-briefs")[0] == 200
    gone = backend.json("GET", f"/eval-sessions/{sid}/matrix")[1]
    assert gone["set_missing"] and [r["filename"] for r in gone["rows"]] == ["dashboard"]

    for method, path, body in [("PUT", f"/eval-sessions/{sid}/model-order", {"models": "x"}),
                               ("PUT", f"/eval-sessions/{sid}/model-notes", {"model": "x"}),
                               ("GET", "/eval-sessions/nope/matrix", None),
                               ("POST", "/eval-sessions", {"eval_set": "nope"}),
                               ("GET", "/eval-sets/..%2Fsecrets", None)]:
        status, answer = backend.json(method, path, body)
        assert status in (404, 422) and answer["detail"], (method, path)


def test_prune_removes_only_old_records(backend):
    stream(backend, {"models": ["gpt-4.1-stub", "claude-sonnet-stub"], "stack": "html_tailwind",
                     "files": ["hero.png"], "diff_mode": False, "set_name": "landing-pages"})
    runs = backend.json("GET", "/agent-runs")[1]["runs"]
    old, kept = runs[0]["run_id"], runs[1]["run_id"]
    backend.json("POST", "/__test__/evals/age", {"kind": "agent-runs", "id": old, "days": 8})
    pruned = backend.json("POST", "/agent-runs/prune", {"max_age_days": 7})[1]
    assert pruned["deleted_count"] == 1 and pruned["freed_bytes"] > 0
    assert [r["run_id"] for r in backend.json("GET", "/agent-runs")[1]["runs"]] == [kept]
    assert backend.json("GET", f"/agent-runs/{old}")[0] == 404

    reports = backend.json("GET", "/prompt-reports")[1]
    assert len(reports["reports"]) == 2 and reports["total_size_bytes"] > 0
    name = reports["reports"][0]["filename"]
    assert backend.json("GET", f"/prompt-reports/content?filename={name}")[1]["usage"]["total_tokens"] == 2000
    backend.json("POST", "/__test__/evals/age", {"kind": "prompt-reports", "days": 30})
    assert backend.json("POST", "/prompt-reports/prune", {"max_age_days": 7})[1]["deleted_count"] == 2
    assert backend.json("POST", "/prompt-reports/prune", {"max_age_days": "7"})[0] == 422


def test_best_of_n_reads_output_folders(backend):
    stream(backend, {"models": ["gpt-4.1-stub", "claude-sonnet-stub"], "stack": "html_tailwind",
                     "files": [], "diff_mode": False, "set_name": "landing-pages"})
    folders = backend.json("GET", "/output_folders")[1]
    assert len(folders) == 2
    query = "&".join(f"folder{i + 1}={f['path']}" for i, f in enumerate(folders))
    data = backend.json("GET", f"/best-of-n-evals?{query}")[1]
    assert len(data["evals"]) == 3 and all(len(e["outputs"]) == 2 for e in data["evals"])
    assert data["evals"][0]["input"].startswith("data:image/png;base64,")
    assert backend.json("GET", "/best-of-n-evals?folder1=../../etc")[0] == 404


@pytest.mark.parametrize("left,right,prefix,path", [
    ('{"input":[1,2,3]}', '[1,2,3]', 3, None),
    ('{"input":[{"role":"system","content":"a"},2]}', '[{"role":"system","content":"b"},2]', 0, "input[0].content"),
    ('[1,2]', '[1,2,3]', 2, "input[2]"),
])
def test_input_compare(left, right, prefix, path):
    result = compare_inputs(left, right)
    assert result["common_prefix_items"] == prefix
    assert (result["difference"] or {}).get("path") == path


def test_input_compare_refuses_bad_json(backend):
    status, answer = backend.json("POST", "/openai-input-compare", {"left_json": "{", "right_json": "[]"})
    assert status == 400 and "Left" in answer["detail"]


def _evals_root(server) -> Path:
    return Path(server.json("GET", "/prompt-reports")[1]["reports_directory"]).parent


@pytest.mark.parametrize("test_control,signum", [(False, signal.SIGTERM), (True, signal.SIGINT)])
def test_the_temporary_folder_goes_when_the_backend_is_stopped(test_control, signum):
    server = Backend(test_control=test_control)
    try:
        root = _evals_root(server)
        assert (root / "sets" / "landing-pages").is_dir()
        server.process.send_signal(signum)
        assert server.process.wait(10) is not None
    finally:
        server.stop()
    assert not root.exists()


def test_a_normal_exit_removes_its_own_folder_but_never_a_given_one(tmp_path):
    code = "import sys, evals; print(evals.EvalStore().root)"
    run = lambda env: subprocess.run(["/usr/bin/python3", "-c", code], cwd=BACKEND_DIR, env=env, check=True,
                                     capture_output=True, text=True).stdout.strip()
    env = {k: v for k, v in os.environ.items() if k != "ORVANE_EVALS_DIR"}
    assert not Path(run(env)).exists()
    given = tmp_path / "kept"
    assert run({**env, "ORVANE_EVALS_DIR": str(given)}) == str(given)
    assert (given / "sessions.json").is_file()
