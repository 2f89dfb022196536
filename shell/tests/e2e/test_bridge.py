"""The command bridge's transport in the real program: one call's failure stays its own, the
argument limit, channels, and the invoke key out of reach of every document but the local one."""
import json
import re

import pytest

from conftest import wait_until
from bridge_page import Probe, invoke

ARG_LIMIT = 4 * 1024 * 1024  # kMaxArgumentsHeaderBytes


def test_a_call_with_unencodable_arguments_fails_alone(shells):
    session = shells().connect()
    answers = session.execute_async(
        """
        const done = arguments[0];
        const internals = window.__ORVANE_INTERNALS__;
        const settle = (p) => p.then(v => ({ok: v}), e => ({error: e && e.name ? e.name : String(e)}));
        (async () => [
            await settle(internals.invoke('plugin:app|\\uD800')),
            await settle(internals.invoke('plugin:app|version', {n: 1n})),
            await settle(internals.invoke('plugin:app|version')),
            await settle(internals.invoke('plugin:window|title', {label: 'main'})),
        ])().then(done, e => done(String(e)));
        """)
    assert answers[:2] == [{"error": "URIError"}, {"error": "TypeError"}]
    # Still the custom-scheme request, so still the local origin: answered, not "not allowed by ACL".
    assert answers[2:] == [{"ok": "1.2.0"}, {"ok": "Orvane AI 管理"}]


def test_arguments_arrive_whole_up_to_the_limit_and_are_refused_past_it(shells):
    session = shells().connect()
    result = session.execute_async(
        """
        const [done] = arguments;
        const cjk = (bytes) => '管理'.repeat(Math.ceil(bytes / 6)).slice(0, bytes / 3);
        const small = cjk(900 * 1024), large = cjk(2 * 1024 * 1024);
        const internals = window.__ORVANE_INTERNALS__;
        (async () => {
            const joined = await internals.invoke('plugin:path|join', {paths: [small]});
            let refusal = null;
            try { await internals.invoke('plugin:path|join', {paths: [large]}); } catch (e) { refusal = e.message; }
            return {whole: joined === small, length: joined.length, refusal};
        })().then(done, e => done(String(e)));
        """)
    assert result["whole"] is True and result["length"] == 900 * 1024 // 3, result
    match = re.fullmatch(r"the arguments are too large: (\d+) bytes percent-encoded, over the limit of (\d+) bytes",
                         result["refusal"] or "")
    assert match, result["refusal"]
    assert int(match.group(2)) == ARG_LIMIT and int(match.group(1)) > ARG_LIMIT
    assert invoke(session, ("plugin:app|version", {})) == [{"ok": "1.2.0"}]


def test_a_listeners_channel_delivers_its_messages_in_order(shells):
    session = shells().connect()
    got = session.execute_async(
        """
        const [done] = arguments;
        const internals = window.__ORVANE_INTERNALS__;
        const received = [];
        const count = 40;
        const handler = internals.transformCallback((m) => {
            received.push(m.payload);
            if (received.length === count) done(received.map(p => typeof p === 'string' ? 'big:' + p.length : p));
        });
        (async () => {
            await internals.invoke('plugin:event|listen', {event: 'bridge-order', handler});
            // Not awaited one by one: the emits and the page's fetches interleave.
            const emits = [];
            for (let i = 0; i < count; i++)
                emits.push(internals.invoke('plugin:event|emit',
                    {event: 'bridge-order', payload: i % 10 === 9 ? 'x'.repeat(300000 + i) : i}));
            await Promise.all(emits);
        })().catch(e => done(String(e)));
        """)
    want = [f"big:{300000 + i}" if i % 10 == 9 else i for i in range(40)]
    assert got == want


# --- the invoke key ---------------------------------------------------------------------------

@pytest.fixture
def remote_pages():
    """Serves pages of another origin on loopback."""
    servers = []

    def serve(page):
        servers.append(Probe(page))
        return servers[-1].url + "/"
    yield serve
    for server in servers:
        server.close()


def fingerprint(data):
    """The shell's log name of a key: FNV-1a, 64 bits."""
    h = 0xCBF29CE484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return f"#{h:016x}"


def key_fingerprint(shell, session):
    """The fingerprint of the shell's key, from the line a call with a wrong key leaves."""
    session.execute(
        """fetch('orvane://ipc/plugin%3Aapp%7Cversion', {method: 'POST', headers: {'Orvane-Invoke-Key': 'x',
              'Orvane-Callback': '1', 'Orvane-Error': '2'}}).catch(() => {});""")
    line = wait_until(lambda: next((l for l in shell.stderr.snapshot() if "wrong invoke key" in l), None), 10,
                      "the wrong-key line")
    match = re.search(r"expected key (#[0-9a-f]{16}) \((\d+) bytes\)", line)
    assert match, line
    return match.group(1), int(match.group(2))


# Installed before anything else in a frame: every hook a page can reach records what it is
# shown; then the frame calls commands by every road (a request, and the message bridge once its
# policy forbids the request) and posts what it saw.
TRAPS_PAGE = """<!doctype html>%(policy)s<script>
(() => {
  const seen = [];
  const toSource = Function.prototype.toString, ownKeys = Reflect.ownKeys, describe = Object.getOwnPropertyDescriptor;
  const stringify = JSON.stringify, push = Array.prototype.push, apply = Reflect.apply;
  let inside = false;
  const look = (value, depth) => {
    if (typeof value === "string") { apply(push, seen, [value]); return; }
    if (typeof value === "function") { try { apply(push, seen, [apply(toSource, value, [])]); } catch (_) {} }
    if ((typeof value !== "object" && typeof value !== "function") || value === null || depth > 3) return;
    let keys = [];
    try { keys = ownKeys(value); } catch (_) {}
    for (const key of keys) {
      if (typeof key === "string") apply(push, seen, [key]);
      let d; try { d = describe(value, key); } catch (_) {}
      if (d && "value" in d) look(d.value, depth + 1);
    }
  };
  const record = (...values) => { if (inside) return; inside = true; try { for (const v of values) look(v, 0); } finally { inside = false; } };
  const names = ["headers", "body", "method", "mode", "credentials", "cache", "redirect", "referrer",
    "referrerPolicy", "signal", "integrity", "keepalive", "window", "priority", "duplex", "toJSON", "then",
    "invokeKey", "Orvane-Invoke-Key", "payload", "cmd", "callback", "error", "options",
    "value", "get", "set", "enumerable", "writable", "configurable"];
  const define = Object.defineProperty;
  for (const name of names)
    define(Object.prototype, name, {__proto__: null, configurable: true,
      get() { record(this); return undefined; },
      set(v) { record(this, v); define(this, name, {__proto__: null, value: v, writable: true, enumerable: true, configurable: true}); }});
  for (const symbol of [Symbol.iterator, Symbol.toPrimitive, Symbol.toStringTag])
    define(Object.prototype, symbol, {__proto__: null, configurable: true, get() { record(this); return undefined; }});
  const wrap = (owner, name) => {
    const original = owner && owner[name];
    if (typeof original !== "function") return;
    owner[name] = function (...args) { record(this, args); return apply(original, this, args); };
  };
  wrap(window, "fetch"); wrap(JSON, "stringify"); wrap(JSON, "parse"); wrap(window, "encodeURIComponent");
  wrap(window, "String"); wrap(Reflect, "apply"); wrap(Headers.prototype, "append"); wrap(Headers.prototype, "set");
  wrap(String.prototype, "concat"); wrap(Array.prototype, "join"); wrap(Object, "defineProperty");
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (handlers && handlers.orvaneIpc) wrap(handlers.orvaneIpc, "postMessage");
  wrap(Function.prototype, "call"); wrap(Function.prototype, "bind");
  // The hooks work: the frame's own request with such a header is seen.
  fetch("orvane://ipc/plugin%%3Aapp%%7Cname", {method: "POST", headers: {"Orvane-Invoke-Key": "probe-key"}}).catch(() => {});
  const globals = () => { for (const name of ["__ORVANE_INTERNALS__", "__ORVANE_IPC__", "__ORVANE_SHELL__",
      "__ORVANE_PATH_INTERNALS__", "__ORVANE_EVENT_INTERNALS__"]) record(window[name]);
    for (const name of Object.getOwnPropertyNames(window)) { let d; try { d = describe(window, name); } catch (_) {}
      if (d && typeof d.value === "string") record(d.value); } };
  globals();
  const internals = window.__ORVANE_INTERNALS__;
  const calls = ["plugin:app|version", "plugin:window|title"].map(key => internals
    ? internals.invoke(key, {label: "main"}).then(v => "answered: " + v, e => "" + e) : Promise.resolve("no internals"));
  Promise.all(calls).then(answers => { globals(); inside = true;
    parent.postMessage({traps: {answers, seen: stringify(seen)}}, "*"); });
})();
</script>"""

NO_REQUESTS = '<meta http-equiv="Content-Security-Policy" content="connect-src \'none\'">'


def test_no_other_document_can_obtain_the_invoke_key(shells, remote_pages):
    shell = shells()
    session = shell.connect()
    expected, size = key_fingerprint(shell, session)
    assert size == 20

    setups = {}
    for road, policy in (("request", ""), ("message", NO_REQUESTS)):
        page = TRAPS_PAGE % {"policy": policy}
        setups[f"sandboxed frame, {road}"] = {"sandbox": "allow-scripts", "srcdoc": page}
        setups[f"remote frame, {road}"] = {"src": remote_pages(page)}
    for name, setup in setups.items():
        report = session.execute_async(
            """
            const [setup, done] = arguments;
            addEventListener('message', e => { if (e.data && e.data.traps) done(e.data.traps); });
            const frame = document.createElement('iframe');
            for (const [k, v] of Object.entries(setup)) frame.setAttribute(k, v);
            document.body.appendChild(frame);
            """, setup)
        assert report["answers"] == ["missing Orvane-Invoke-Key header"] * 2, (name, report["answers"])
        seen = json.loads(report["seen"])
        if "request" in name:
            assert "probe-key" in seen, f"{name}: the hooks saw nothing at all"
        for text in seen:
            data = text.encode("utf-8", "surrogatepass")
            windows = {fingerprint(data[i:i + size]) for i in range(len(data) - size + 1)}
            assert expected not in windows, f"{name}: the key was seen in {text[:80]!r}"
    # The local page still has it.
    assert invoke(session, ("plugin:app|version", {})) == [{"ok": "1.2.0"}]
