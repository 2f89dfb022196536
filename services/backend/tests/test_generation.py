"""The "/generate-code" socket: the default generation, scenarios, and every way a socket ends."""

import json
import re
import time

import pytest
import websockets

from support import create_request, play
from scenarios import LONG_REASON, OPTION_CODES, cut_reason


def test_default_create_streams_each_requested_option_and_closes_1000(backend):
    played = play(backend.ws_url, create_request("咖啡店 <b>官网</b> & 菜单\n第二行说明", num_variants=3))

    assert played.close_code == 1000
    assert played.of_type("variantCount") == [{"type": "variantCount", "value": "3"}]
    assert played.of_type("variantModels")[0]["data"]["models"] == ["stand-in-model"] * 3
    codes = [played.code_of(i) for i in range(3)]
    assert len(set(codes)) == 3, "every option gets its own page"
    for code in codes:
        assert code.startswith("<!DOCTYPE html>") and code.rstrip().endswith("</html>")
        assert "<title>咖啡店 &lt;b&gt;官网&lt;/b&gt; &amp; 菜单</title>" in code
        assert "<b>" not in code, "prompt text is escaped, never markup"
    assert [m["variantIndex"] for m in played.of_type("variantComplete")] == [0, 1, 2]
    # Chunks are interleaved over the options, not one option after the other.
    order = [m["variantIndex"] for m in played.of_type("chunk")]
    assert order[:3] == [0, 1, 2]
    # Every tool call that starts is finished under the same event id.
    starts = {(m["variantIndex"], m["eventId"]) for m in played.of_type("toolStart")}
    results = {(m["variantIndex"], m["eventId"]) for m in played.of_type("toolResult")}
    assert starts == results and len(starts) == 3


def test_update_keeps_the_previous_code_and_shows_the_instruction(backend):
    first = play(backend.ws_url, create_request("Bakery", num_variants=1))
    previous = first.code_of(0)
    update = create_request(num_variants=2, generationType="update",
                            prompt={"text": "把按钮改成<红色>", "fullText": "把按钮改成<红色>", "images": [], "videos": []},
                            history=[], optionCodes=[previous], fileState={"path": "index.html", "content": previous})

    played = play(backend.ws_url, update)

    assert played.close_code == 1000
    assert played.of_type("variantCount")[0]["value"] == "2"
    for i in range(2):
        code = played.code_of(i)
        assert "把按钮改成&lt;红色&gt;" in code
        without_banner = re.sub(r"\n<!-- orvane-update -->.*?</div>\n", "", code, count=1, flags=re.S)
        assert without_banner == previous
    assert {m["data"]["name"] for m in played.of_type("toolStart")} == {"edit_file"}


def test_marker_and_queue_choose_scenarios(backend):
    # A queued scenario serves exactly `times` sockets; the marker applies only after that.
    backend.scenario(steps=[{"op": "send", "message": {"type": "status", "value": "queued"}}], times=2)
    marked = create_request("[scenario:two-options] anything")
    first, second, third = (play(backend.ws_url, marked) for _ in range(3))

    assert first.messages == second.messages == [{"type": "status", "value": "queued"}]
    assert first.close_code == 1000, "steps without a close end with 1000"
    assert [third.code_of(0), third.code_of(1)] == OPTION_CODES
    assert [s["scenario"] for s in backend.sockets()] == ["custom", "custom", "two-options"]

    unknown = play(backend.ws_url, create_request("[scenario:no-such-thing]"))
    assert unknown.messages == [{"type": "error", "value": "Unknown test scenario: no-such-thing"}]
    assert unknown.close_code == 4332


def test_custom_steps_play_in_order_including_raw_text(backend):
    backend.scenario(steps=[
        {"op": "send", "message": {"type": "setCode", "value": "<p>a</p>", "variantIndex": 0}},
        {"op": "raw", "text": "{not json"},
        {"op": "sleep", "ms": 10},
        {"op": "send", "message": {"type": "somethingNew", "value": 1}},
        {"op": "stream", "codes": ["abcd", "xy"], "chunkSize": 2, "delayMs": 0},
        {"op": "close", "code": 4001, "reason": "done"},
        {"op": "send", "message": {"type": "status", "value": "never sent"}},
    ])
    played = play(backend.ws_url, create_request())

    assert played.texts[1] == "{not json"
    assert [m and m["type"] for m in played.messages] == ["setCode", None, "somethingNew", "chunk", "chunk", "chunk"]
    assert [(m["value"], m["variantIndex"]) for m in played.of_type("chunk")] == [("ab", 0), ("xy", 1), ("cd", 0)]
    assert (played.close_code, played.close_reason) == (4001, "done")


@pytest.mark.parametrize("scenario", [
    {"preset": "nope"},
    {"preset": "slow", "steps": []},
    {"steps": [{"op": "close", "code": 1005}]},
    {"steps": [{"op": "sleep"}]},
    {"steps": [{"op": "send", "message": "text"}]},
    {"steps": [], "times": -1},
    [],
])
def test_malformed_scenarios_are_refused_with_a_reason(backend, scenario):
    status, answer = backend.json("POST", "/__test__/scenario", scenario)
    assert status == 422 and answer["detail"]
    assert play(backend.ws_url, create_request("[scenario:two-options]")).close_code == 1000


def test_client_cancel_4333_is_answered_with_4333_and_logged(backend):
    backend.scenario(preset="slow")

    async def cancel_after_three(ws, text, count):
        if count == 3:
            await ws.close(4333, "user cancelled")
            return True

    played = play(backend.ws_url, create_request(), on_message=cancel_after_three)

    assert played.close_code == 4333, "the backend's closing frame carries the client's code back"
    (record,) = backend.sockets(until=lambda s: s["clientCloseCode"] is not None)
    assert record["scenario"] == "slow"
    assert (record["closedBy"], record["clientCloseCode"], record["serverCloseCode"]) == ("client", 4333, 4333)
    assert record["sent"] < 10, "streaming stops at the cancel"


@pytest.mark.parametrize("reason, expected", [
    ("short reason", "short reason"),
    ("x" * 123, "x" * 123),
    ("x" * 124, "x" * 123),
    ("a" * 122 + "é", "a" * 122),  # é takes two bytes: both or neither
    ("ab" + "模" * 60, "ab" + "模" * 40),  # 2 + 120 bytes; the 41st would cross 123
    ("", ""),
])
def test_close_reasons_are_cut_to_123_bytes_on_a_character_boundary(reason, expected):
    assert cut_reason(reason) == expected


def test_a_4332_close_carries_the_cut_reason_to_the_client(backend):
    played = play(backend.ws_url, create_request("[scenario:long-reason]"))

    assert played.close_code == 4332
    raw = played.close_reason.encode("utf-8")
    assert len(raw) <= 123 and LONG_REASON.startswith(played.close_reason) and len(played.close_reason) > 30
    assert backend.sockets()[0]["serverCloseReason"] == played.close_reason


def test_drop_ends_the_connection_without_a_close_frame(backend):
    played = play(backend.ws_url, create_request("[scenario:drop]"))

    assert played.of_type("chunk"), "messages sent before the drop still arrive"
    assert played.close_code == 1006 and played.error is not None
    assert backend.sockets()[0]["closedBy"] == "drop"


def test_refused_upgrade_answers_http_403(backend):
    backend.scenario(preset="two-options", refuse=True)
    with pytest.raises(websockets.InvalidStatusCode) as refused:
        play(backend.ws_url, create_request())
    assert refused.value.status_code == 403
    assert backend.sockets()[0]["refused"] is True
    assert play(backend.ws_url, create_request()).close_code == 1000, "only the next socket is refused"


def test_delayed_upgrade_accepts_after_the_delay(backend):
    backend.scenario(preset="two-options", acceptDelayMs=600)
    started = time.monotonic()
    played = play(backend.ws_url, create_request())
    assert time.monotonic() - started >= 0.6
    assert played.close_code == 1000 and [played.code_of(0), played.code_of(1)] == OPTION_CODES
    assert backend.sockets()[0]["answered"] is True


def test_a_20_mb_request_is_accepted_and_logged_in_short(backend):
    screenshot = "data:image/png;base64," + "A" * (20 * 1024 * 1024)
    request = create_request("[scenario:two-options]", inputMode="image")
    request["prompt"]["images"] = [screenshot]

    played = play(backend.ws_url, request)

    assert played.close_code == 1000 and played.of_type("variantComplete")
    logged = backend.sockets()[0]["request"]["prompt"]["images"][0]
    assert logged.startswith("data:image/png;base64,AAAA") and f"[{len(screenshot)} chars" in logged


@pytest.mark.parametrize("frame", ["{not json", "[1, 2]", "null", b"\xff\xfe", "[" * 5000 + "]" * 5000])
def test_a_bad_request_gets_an_error_and_4332_and_the_server_stays_up(backend, frame):
    played = play(backend.ws_url, frame)

    assert played.of_type("error")[0]["value"].startswith("Invalid generation request")
    assert played.close_code == 4332 and played.close_reason.startswith("Invalid generation request")
    assert backend.request("GET", "/health")[0] == 200


@pytest.mark.parametrize("request_json", [
    {},
    {"prompt": "not an object", "numVariants": "three", "generatedCodeConfig": ["x"], "codeGenerationModel": 7},
    {"generationType": "update", "prompt": {"text": None}, "fileState": {"content": 5}, "optionCodes": [None]},
])
def test_odd_field_types_still_get_a_complete_generation(backend, request_json):
    played = play(backend.ws_url, request_json)

    assert played.close_code == 1000
    assert [m["variantIndex"] for m in played.of_type("variantComplete")] == [0, 1]
    assert all("</html>" in played.code_of(i) for i in range(2))


def test_agent_events_cover_every_tool_and_both_results(backend):
    played = play(backend.ws_url, create_request("[scenario:agent-events]"))

    assert played.close_code == 1000
    names = [m["data"]["name"] for m in played.of_type("toolStart")]
    assert set(names) >= {"create_file", "edit_file", "generate_images", "remove_backgrounds", "edit_images",
                          "retrieve_option", "save_assets", "extract_assets", "screenshot_preview"}
    assert len(set(names)) == 10, "one tool the timeline does not know"
    results = {m["eventId"]: m["data"] for m in played.of_type("toolResult")}
    assert {m["eventId"] for m in played.of_type("toolStart")} == set(results)
    oks = [data.get("ok", "absent") for data in results.values()]
    assert True in oks and False in oks and "absent" in oks
    thinking = played.of_type("thinking")
    assert any("eventId" not in m for m in thinking), "one event without an id, which the client ignores"
    assert played.of_type("assistant") and played.code_of(0) == OPTION_CODES[0]


def test_variant_error_fails_only_the_second_option(backend):
    played = play(backend.ws_url, create_request("[scenario:variant-error]"))

    assert [m["variantIndex"] for m in played.of_type("variantComplete")] == [0]
    assert played.of_type("variantError") == [
        {"type": "variantError", "variantIndex": 1, "value": "Stand-in backend: option 2 failed (test scenario)"}]
    assert played.close_code == 1000


def test_secrets_in_the_request_are_masked_in_the_log(backend):
    play(backend.ws_url, create_request("[scenario:two-options]", anthropicApiKey=""))

    logged = backend.sockets()[0]["request"]
    assert logged["openAiApiKey"] == "[redacted: 14 chars]"
    assert logged["anthropicApiKey"] == ""
    assert "sk-test-secret" not in json.dumps(backend.json("GET", "/__test__/log")[1])


def test_generate_step_plays_the_default_generation_for_every_socket_until_reset(backend):
    backend.scenario(steps=[{"op": "generate", "delayMs": 0}, {"op": "close", "code": 4332, "reason": "then fail"}],
                     times=0)
    for _ in range(2):
        played = play(backend.ws_url, create_request("Shop", num_variants=1))
        assert [m["variantIndex"] for m in played.of_type("variantComplete")] == [0]
        assert "<title>Shop</title>" in played.code_of(0)
        assert (played.close_code, played.close_reason) == (4332, "then fail")
    backend.json("POST", "/__test__/reset")
    assert play(backend.ws_url, create_request("Shop")).close_code == 1000
