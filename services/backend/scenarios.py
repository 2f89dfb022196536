"""Scenarios: what one generation socket plays. A scenario is a list of steps, or a named
preset that expands into steps once the request is known."""

from __future__ import annotations

import re
from dataclasses import dataclass
from typing import Any, Callable

import pages
from pngimage import png_data_url

MAX_REASON_BYTES = 123
DEFAULT_DELAY_MS = 40
DEFAULT_CHUNK_SIZE = 80
SERVER_CLOSE_CODES = {1000, 1001, 1002, 1003, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014}

MARKER = re.compile(r"^\s*\[scenario:([A-Za-z0-9_-]+)\]")

STEP_OPS = {"send", "raw", "sleep", "stream", "generate", "close", "drop", "waitClose"}


class ScenarioError(ValueError):
    pass


def cut_reason(reason: str, limit: int = MAX_REASON_BYTES) -> str:
    """At most `limit` bytes of UTF-8, never splitting a character."""
    raw = reason.encode("utf-8")
    if len(raw) <= limit:
        return reason
    return raw[:limit].decode("utf-8", "ignore")


def valid_close_code(code: Any) -> bool:
    return isinstance(code, int) and not isinstance(code, bool) and (
        code in SERVER_CLOSE_CODES or 3000 <= code <= 4999)


@dataclass
class Scenario:
    name: str  # a preset's name, or "custom"
    steps: list | None = None  # custom steps; None for a preset
    times: int = 1  # sockets that use it; 0 means every socket until reset
    delay_ms: int | None = None  # pace between chunk rounds
    accept_delay_ms: int = 0
    refuse: bool = False

    def expand(self, request: dict) -> list:
        if self.steps is not None:
            return self.steps
        return PRESETS[self.name](request, self.delay_ms)


def _int_field(data: dict, key: str, default: int | None, minimum: int = 0) -> int | None:
    value = data.get(key, default)
    if value is None:
        return None
    if not isinstance(value, int) or isinstance(value, bool) or value < minimum:
        raise ScenarioError(f"'{key}' must be an integer of at least {minimum}")
    return value


def parse_step(step: Any, index: int) -> dict:
    where = f"step {index}"
    if not isinstance(step, dict) or step.get("op") not in STEP_OPS:
        raise ScenarioError(f"{where}: needs 'op', one of {', '.join(sorted(STEP_OPS))}")
    op = step["op"]
    try:
        if op == "send" and not isinstance(step.get("message"), dict):
            raise ScenarioError("'message' must be a JSON object")
        if op == "raw" and not isinstance(step.get("text"), str):
            raise ScenarioError("'text' must be a string")
        if op == "sleep":
            _int_field(step, "ms", None)
            if "ms" not in step:
                raise ScenarioError("'ms' is required")
        if op == "stream":
            codes = step.get("codes")
            if not isinstance(codes, list) or not codes or not all(isinstance(c, str) for c in codes):
                raise ScenarioError("'codes' must be a non-empty list of strings, one per option")
            _int_field(step, "chunkSize", DEFAULT_CHUNK_SIZE, 1)
            _int_field(step, "delayMs", None)
        if op == "generate":
            _int_field(step, "delayMs", None)
        if op == "close":
            if not valid_close_code(step.get("code", 1000)):
                raise ScenarioError("'code' must be 1000-1003, 1007-1014 or 3000-4999")
            if not isinstance(step.get("reason", ""), str):
                raise ScenarioError("'reason' must be a string")
        if op == "waitClose":
            _int_field(step, "timeoutMs", 10_000)
    except ScenarioError as exc:
        raise ScenarioError(f"{where} ({op}): {exc}") from None
    return step


def parse_scenario(data: Any) -> Scenario:
    if not isinstance(data, dict):
        raise ScenarioError("the scenario must be a JSON object")
    preset, steps = data.get("preset"), data.get("steps")
    if (preset is None) == (steps is None):
        raise ScenarioError("give exactly one of 'preset' and 'steps'")
    if preset is not None and preset not in PRESETS:
        raise ScenarioError(f"unknown preset {preset!r}; known: {', '.join(sorted(PRESETS))}")
    if steps is not None:
        if not isinstance(steps, list):
            raise ScenarioError("'steps' must be a list")
        steps = [parse_step(s, i) for i, s in enumerate(steps)]
    refuse = data.get("refuse", False)
    if not isinstance(refuse, bool):
        raise ScenarioError("'refuse' must be true or false")
    return Scenario(
        name=preset or "custom",
        steps=steps,
        times=_int_field(data, "times", 1),
        delay_ms=_int_field(data, "delayMs", None),
        accept_delay_ms=_int_field(data, "acceptDelayMs", 0),
        refuse=refuse,
    )


def marker_preset(request: dict) -> str | None:
    """The preset named by a prompt that starts with "[scenario:name]"."""
    prompt = request.get("prompt")
    if not isinstance(prompt, dict):
        return None
    for key in ("text", "fullText"):
        text = prompt.get(key)
        if isinstance(text, str):
            found = MARKER.match(text)
            if found:
                return found.group(1)
    return None


# The default generation ---------------------------------------------------------------------


def variant_count(request: dict) -> int:
    value = request.get("numVariants")
    if isinstance(value, str) and value.strip().isdigit():
        value = int(value)
    if not isinstance(value, int) or isinstance(value, bool):
        return 2
    return min(4, max(1, value))


def model_ids(request: dict, count: int) -> list[str]:
    model = request.get("codeGenerationModel")
    model = model if isinstance(model, str) and model else "stand-in-model"
    return [model] * count


def _instruction(request: dict) -> str:
    prompt = request.get("prompt") if isinstance(request.get("prompt"), dict) else {}
    text = prompt.get("text")
    return text.strip() if isinstance(text, str) and text.strip() else "更新页面"


def _previous_code(request: dict) -> str:
    file_state = request.get("fileState")
    if isinstance(file_state, dict) and isinstance(file_state.get("content"), str):
        return file_state["content"]
    codes = request.get("optionCodes")
    if isinstance(codes, list) and codes and isinstance(codes[0], str):
        return codes[0]
    return ""


def send(message: dict) -> dict:
    return {"op": "send", "message": message}


def generation_steps(request: dict, delay_ms: int | None) -> list:
    """Statuses, agent events and code for every option, ending with variantComplete; no close."""
    delay = DEFAULT_DELAY_MS if delay_ms is None else delay_ms
    count = variant_count(request)
    is_update = request.get("generationType") == "update"
    steps = [send({"type": "variantCount", "value": str(count)}),
             send({"type": "variantModels", "data": {"models": model_ids(request, count)}})]
    for i in range(count):
        steps.append(send({"type": "status", "value": "Generating code...", "variantIndex": i}))
        steps.append(send({"type": "thinking", "value": "Reading the request. ", "variantIndex": i,
                           "eventId": f"v{i}-thinking-1"}))
        steps.append(send({"type": "thinking", "variantIndex": i, "eventId": f"v{i}-thinking-1",
                           "value": f"Planning the layout of option {i + 1}."}))
    if is_update:
        instruction = _instruction(request)
        selected = request.get("prompt", {}).get("selectedElementHtml") if isinstance(request.get("prompt"), dict) else None
        codes = []
        for i in range(count):
            before = _previous_code(request)
            after = pages.update_page(before, instruction, i, selected if isinstance(selected, str) else None)
            codes.append(after)
            steps.append(send({"type": "setCode", "value": before, "variantIndex": i}))
            steps.append(send({"type": "toolStart", "variantIndex": i, "eventId": f"v{i}-tool-1",
                               "data": {"name": "edit_file", "input": {"path": "index.html", "instruction": instruction}}}))
        steps.append({"op": "sleep", "ms": delay * 5})
        for i, code in enumerate(codes):
            steps.append(send({"type": "setCode", "value": code, "variantIndex": i}))
            steps.append(send({"type": "toolResult", "variantIndex": i, "eventId": f"v{i}-tool-1", "data": {
                "ok": True, "output": {"edits": [{"old_text": "<body>", "new_text": "<body> + banner", "replaced": 1}]}}}))
    else:
        codes = [pages.create_page(request, i) for i in range(count)]
        for i in range(count):
            steps.append(send({"type": "toolStart", "variantIndex": i, "eventId": f"v{i}-tool-1",
                               "data": {"name": "create_file", "input": {"path": "index.html"}}}))
        steps.append({"op": "stream", "codes": codes, "chunkSize": DEFAULT_CHUNK_SIZE, "delayMs": delay})
        for i, code in enumerate(codes):
            steps.append(send({"type": "toolResult", "variantIndex": i, "eventId": f"v{i}-tool-1",
                               "data": {"ok": True, "output": {"path": "index.html", "chars": len(code)}}}))
    for i in range(count):
        what = "updated" if is_update else "created"
        steps.append(send({"type": "assistant", "variantIndex": i, "eventId": f"v{i}-assistant-1",
                           "value": f"Option {i + 1} is {what}: **index.html** with inline styles."}))
        steps.append(send({"type": "status", "value": "Code generation complete.", "variantIndex": i}))
        steps.append(send({"type": "variantComplete", "variantIndex": i}))
    return steps


# Presets --------------------------------------------------------------------------------------

# Fixed pages of the two-option presets, so browser tests know exactly what to look for.
OPTION_CODES = [
    '<!DOCTYPE html><html><head><title>Option 1</title></head><body style="font-family:sans-serif">'
    '<h1 id="title">Option 1</h1><p>First option from the stand-in backend.</p>'
    '<button class="cta">Get started</button></body></html>',
    '<!DOCTYPE html><html><head><title>Option 2</title></head><body style="font-family:sans-serif">'
    '<h1 id="title">Option 2</h1><p>Second option from the stand-in backend.</p>'
    '<button class="cta">Sign up</button></body></html>',
]
ERROR_REASON = "Stand-in backend: the model refused this request (test scenario)"
VARIANT_ERROR_TEXT = "Stand-in backend: option 2 failed (test scenario)"
ERROR_MESSAGE_TEXT = "Stand-in backend: something went wrong (test scenario)"
# Longer than a close frame can carry, and cut inside a three-byte character when sent.
LONG_REASON = "Error: " + "模型拒绝了该请求，" * 14


def _pace(delay_ms: int | None, default: int) -> int:
    return default if delay_ms is None else delay_ms


def _two_option_start(models: list[str] | None = None) -> list:
    return [send({"type": "variantCount", "value": "2"}),
            send({"type": "variantModels", "data": {"models": models or ["stand-in-model", "stand-in-model"]}}),
            send({"type": "status", "value": "Generating code...", "variantIndex": 0}),
            send({"type": "status", "value": "Generating code...", "variantIndex": 1})]


def preset_default(request, delay_ms):
    return generation_steps(request, delay_ms) + [{"op": "close", "code": 1000}]


def preset_two_options(request, delay_ms):
    return _two_option_start() + [
        {"op": "stream", "codes": OPTION_CODES, "chunkSize": 40, "delayMs": _pace(delay_ms, 20)},
        send({"type": "variantComplete", "variantIndex": 0}),
        send({"type": "variantComplete", "variantIndex": 1}),
        {"op": "close", "code": 1000}]


def preset_slow(request, delay_ms):
    # It never ends by itself: a test's cancel finds it running however slow the machine is.
    codes = [pages.create_page(request, i) for i in range(2)]
    return _two_option_start() + [
        {"op": "stream", "codes": codes, "chunkSize": 16, "delayMs": _pace(delay_ms, 250)},
        {"op": "waitClose", "timeoutMs": 600_000},
        {"op": "close", "code": 1000}]


def preset_error_4332(request, delay_ms):
    half = OPTION_CODES[1][: len(OPTION_CODES[1]) // 2]
    return _two_option_start() + [
        {"op": "stream", "codes": [OPTION_CODES[0], half], "chunkSize": 40, "delayMs": _pace(delay_ms, 20)},
        send({"type": "variantComplete", "variantIndex": 0}),
        {"op": "close", "code": 4332, "reason": ERROR_REASON}]


def preset_long_reason(request, delay_ms):
    return _two_option_start() + [{"op": "close", "code": 4332, "reason": LONG_REASON}]


def preset_drop(request, delay_ms):
    thirds = [code[: len(code) // 3] for code in OPTION_CODES]
    return _two_option_start() + [
        {"op": "stream", "codes": thirds, "chunkSize": 40, "delayMs": _pace(delay_ms, 20)},
        {"op": "drop"}]


def preset_variant_error(request, delay_ms):
    return _two_option_start() + [
        {"op": "stream", "codes": [OPTION_CODES[0], OPTION_CODES[1][:60]], "chunkSize": 40,
         "delayMs": _pace(delay_ms, 20)},
        send({"type": "variantComplete", "variantIndex": 0}),
        send({"type": "variantError", "variantIndex": 1, "value": VARIANT_ERROR_TEXT}),
        {"op": "close", "code": 1000}]


def preset_error_message(request, delay_ms):
    return [send({"type": "error", "value": ERROR_MESSAGE_TEXT})] + preset_two_options(request, delay_ms)


def preset_noise(request, delay_ms):
    return [{"op": "raw", "text": "{this is not JSON"},
            send({"type": "mysteryMessage", "value": "ignored", "variantIndex": 0})] + preset_two_options(request, delay_ms)


def preset_hang(request, delay_ms):
    return _two_option_start() + [{"op": "waitClose", "timeoutMs": 600_000}, {"op": "close", "code": 1000}]


def _img(seed: str) -> str:
    return png_data_url(48, 32, seed)


def agent_tool_calls() -> list[tuple[str, Any, dict]]:
    """(tool name, input, toolResult data) for every tool the timeline knows, and one it does not."""
    return [
        ("create_file", {"path": "index.html"}, {"ok": True, "output": {"path": "index.html"}}),
        ("edit_file", {"path": "index.html"}, {"ok": True, "output": {"edits": [
            {"old_text": "<h1 id=\"title\">", "new_text": "<h1 id=\"title\" class=\"headline\">", "replaced": 1},
            {"old_text": "Get started", "new_text": "Start now", "replaced": 2}]}}),
        ("generate_images", {"count": 2, "prompts": ["a calm mountain lake", "a city at night"]}, {"ok": True, "output": {
            "images": [{"url": _img("lake"), "prompt": "a calm mountain lake"}, {"prompt": "a city at night"}]}}),
        ("remove_backgrounds", {"image_urls": [_img("product")]}, {"ok": True, "output": {
            "images": [{"image_url": _img("product"), "result_url": _img("product-cut")}]}}),
        ("edit_images", {"edits": [{"image_urls": [_img("main"), _img("ref")], "prompt": "make the sky blue",
                                    "aspect_ratio": "16:9"}]}, {"ok": True, "output": {"images": [
            {"image_urls": [_img("main"), _img("ref")], "prompt": "make the sky blue", "aspect_ratio": "16:9",
             "status": "ok", "result_url": _img("main-edited")}]}}),
        # No `ok`: the client counts the call as complete.
        ("retrieve_option", {"option_index": 1}, {"output": {"code": OPTION_CODES[1]}}),
        ("save_assets", {"asset_ids": ["asset-1", "asset-2"]}, {"ok": True, "output": {"images": [
            {"asset_id": "asset-1", "public_url": _img("asset-1")}, {"asset_id": "asset-2"}]}}),
        ("extract_assets", {"asset_descriptions": ["logo", "hero photo", "footer icon"]}, {"ok": True, "output": {
            "assets": [
                {"description": "logo", "data_url": _img("logo"), "status": "ok", "image_index": 0,
                 "box_2d": [10, 20, 110, 220]},
                {"description": "hero photo", "public_url": _img("hero"), "status": "ok", "image_index": 0,
                 "box_2d": [200, 0, 600, 1000]},
                {"description": "footer icon", "status": "missing", "image_index": 0}]}}),
        ("screenshot_preview", {}, {"ok": False, "output": {"error": "Headless browser is not available",
                                                            "screenshots": [{"viewport": "desktop",
                                                                             "image_url": _img("desktop")}]}}),
        ("lint_html", {"path": "index.html"}, {"ok": True, "output": {"warnings": 0}}),
    ]


def preset_agent_events(request, delay_ms):
    pace = _pace(delay_ms, 20)
    steps = _two_option_start()
    steps += [
        send({"type": "thinking", "value": "Looking at the request. ", "variantIndex": 0, "eventId": "v0-thinking-1"}),
        send({"type": "thinking", "value": "Planning a **two-section** layout.", "variantIndex": 0,
              "eventId": "v0-thinking-1"}),
        # Without an event id the client ignores it.
        send({"type": "thinking", "value": "dropped: no event id", "variantIndex": 0}),
        send({"type": "thinking", "value": "Option 2 starts simple.", "variantIndex": 1, "eventId": "v1-thinking-1"}),
    ]
    for n, (name, tool_input, result) in enumerate(agent_tool_calls(), start=1):
        event_id = f"v0-tool-{n}"
        steps.append(send({"type": "toolStart", "variantIndex": 0, "eventId": event_id,
                           "data": {"name": name, "input": tool_input}}))
        if name == "create_file":
            steps.append({"op": "stream", "codes": [OPTION_CODES[0]], "chunkSize": 40, "delayMs": pace})
        else:
            steps.append({"op": "sleep", "ms": pace})
        steps.append(send({"type": "toolResult", "variantIndex": 0, "eventId": event_id, "data": result}))
    steps += [
        send({"type": "toolStart", "variantIndex": 1, "eventId": "v1-tool-1",
              "data": {"name": "create_file", "input": {"path": "index.html"}}}),
        send({"type": "setCode", "value": OPTION_CODES[1], "variantIndex": 1}),
        send({"type": "toolResult", "variantIndex": 1, "eventId": "v1-tool-1",
              "data": {"ok": True, "output": {"path": "index.html"}}}),
        send({"type": "assistant", "variantIndex": 0, "eventId": "v0-assistant-1",
              "value": "Done: the page has a **headline**, a short text and a button."}),
        send({"type": "assistant", "variantIndex": 1, "eventId": "v1-assistant-1", "value": "Option 2 is ready."}),
        send({"type": "variantComplete", "variantIndex": 0}),
        send({"type": "variantComplete", "variantIndex": 1}),
        {"op": "close", "code": 1000},
    ]
    return steps


# The streaming benchmark: four options of about 60 KB, 80 characters a chunk, one chunk of each
# option per round (3,000 chunks). `delayMs` paces the rounds: 40 ms is 100 chunks/s, 20 ms
# (the default) 200 chunks/s, 0 as fast as the socket takes them. Every option ends with
# stream_bench_tail(i), so a bench can tell when the last code is on screen.
STREAM_BENCH_OPTIONS = 4
STREAM_BENCH_BYTES = 60_000


def stream_bench_tail(index: int) -> str:
    return f"<!-- end of option {index + 1} -->\n</body></html>"


def stream_bench_code(index: int) -> str:
    head = (f"<!DOCTYPE html><html><head><title>Option {index + 1}</title></head>"
            "<body style=\"font-family:sans-serif\">\n")
    tail = stream_bench_tail(index)
    sections, n = [], 0
    while len(head) + sum(map(len, sections)) + len(tail) < STREAM_BENCH_BYTES:
        n += 1
        sections.append(f'<section class="card" id="option-{index + 1}-section-{n}"><h2>Section {n} of '
                        f"option {index + 1}</h2><p>Streamed text {n * 7919 % 10007} for the benchmark, "
                        "long enough to wrap in the code view.</p></section>\n")
    return head + "".join(sections) + tail


def preset_stream_bench(request, delay_ms):
    count = STREAM_BENCH_OPTIONS
    steps = [send({"type": "variantCount", "value": str(count)}),
             send({"type": "variantModels", "data": {"models": model_ids(request, count)}})]
    steps += [send({"type": "status", "value": "Generating code...", "variantIndex": i}) for i in range(count)]
    steps.append({"op": "stream", "codes": [stream_bench_code(i) for i in range(count)],
                  "chunkSize": DEFAULT_CHUNK_SIZE, "delayMs": _pace(delay_ms, 20)})
    steps += [send({"type": "variantComplete", "variantIndex": i}) for i in range(count)]
    return steps + [{"op": "close", "code": 1000}]


PRESETS: dict[str, Callable[[dict, int | None], list]] = {
    "default": preset_default,
    "two-options": preset_two_options,
    "slow": preset_slow,
    "error-4332": preset_error_4332,
    "long-reason": preset_long_reason,
    "drop": preset_drop,
    "agent-events": preset_agent_events,
    "variant-error": preset_variant_error,
    "error-message": preset_error_message,
    "noise": preset_noise,
    "hang": preset_hang,
    "stream-bench": preset_stream_bench,
}
