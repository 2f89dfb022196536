"""The evaluation pages in the real program: a late answer for an agent run the user has already
left is dropped, and the run the user went back to stays shown."""
import json
import urllib.request

from conftest import BACKEND_PORT, after_frames, open_route, wait_until
from generator_page import click

BACKEND = f"http://127.0.0.1:{BACKEND_PORT}"
MODEL = "return document.querySelector('[data-testid=run-model]')?.textContent"


def call(method, path, body=None):
    request = urllib.request.Request(BACKEND + path, data=None if body is None else json.dumps(body).encode(),
                                     method=method, headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        text = answer.read()
    return json.loads(text) if text else None


def check(session, label):
    wait_until(lambda: session.execute(
        "const l = [...document.querySelectorAll('label')].find(l => l.textContent.trim() === arguments[0]);"
        " if (!l) return false; if (!l.control.checked) l.control.click(); return l.control.checked;", label), 15,
        f"the box {label}")


def test_a_late_answer_for_a_run_the_user_left_is_dropped(shells, stand_in):
    call("POST", "/__test__/evals/reset")
    session = shells().connect()
    open_route(session, "/evals/run")
    for model in ("gpt-4.1-stub", "claude-sonnet-stub"):
        check(session, model)
    click(session, "Eval set")
    check(session, "hero.png")
    click(session, "Run Evals")
    wait_until(lambda: session.execute("return document.querySelector('[data-testid=run-status]')?.textContent")
               == "Evaluation run complete", 60, "the evaluation run")
    runs = {r["model"]: r["run_id"] for r in call("GET", "/agent-runs")["runs"]}
    slow, quick = runs["gpt-4.1-stub"], runs["claude-sonnet-stub"]

    open_route(session, f"/evals/agent-runs?run={quick}")
    wait_until(lambda: session.execute(MODEL) == "claude-sonnet-stub", 15, "the quick run")
    # The page's own record of each answer it has had for the slow run.
    answers = ("return performance.getEntriesByType('resource')"
               ".filter(e => new URL(e.name).pathname === arguments[0] && e.responseEnd > 0).length")
    answered_before = session.execute(answers, f"/agent-runs/{slow}")
    call("POST", "/__test__/respond", {"path": f"/agent-runs/{slow}", "method": "GET", "delayMs": 1500})
    # The list can arrive after the run it opened with.
    run = ("const r = document.querySelector(`[data-testid=run-list] [data-run='${arguments[0]}']`);"
           " if (!r) return false; r.click(); return true;")
    wait_until(lambda: session.execute(run, slow), 10, "the slow run in the list")
    wait_until(lambda: "Loading run…" in session.execute("return document.body.innerText"), 10, "the slow run loading")
    session.execute(run, quick)
    wait_until(lambda: session.execute(MODEL) == "claude-sonnet-stub", 15, "the quick run again")
    asked = [h for h in call("GET", "/__test__/log")["http"] if h["path"] == f"/agent-runs/{slow}"]
    assert asked, "the slow run was never asked for"
    # The slow answer has reached the page and the page has drawn since: it was dropped.
    wait_until(lambda: session.execute(answers, f"/agent-runs/{slow}") > answered_before, 15,
               "the slow run's answer at the page")
    after_frames(session)
    assert session.execute(MODEL) == "claude-sonnet-stub"
