// The injected page scripts in a bare script context: a fake window with a mock fetch and a
// mock message handler.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import vm from "node:vm";

const dir = process.env.ORVANE_SCRIPTS_DIR ?? new URL("../../src/app/scripts/", import.meta.url).pathname;
const KEY = "k3y.with-Z85:chars!";
const LIMIT = 4194304;
const sources = readdirSync(dir)
  .filter((name) => name.endsWith(".js"))
  .sort()
  .map((name) => [name, readFileSync(join(dir, name), "utf8")]);
// As the shell renders them: the key (null outside the local origin) and the argument limit.
const render = (key, limit) =>
  sources.map(([name, text]) => [
    name,
    text.replaceAll("__ORVANE_INVOKE_KEY__", JSON.stringify(key)).replaceAll("__ORVANE_MAX_ARGS_BYTES__", String(limit)),
  ]);

function jsonResponse(ok, body, type = "application/json") {
  return new Response(type.startsWith("application/json") ? JSON.stringify(body) : body, {
    headers: { "Content-Type": type, "Orvane-Response": ok ? "ok" : "error" },
  });
}

// A fresh page: `fetchImpl(url, init)` answers requests, `reply(text)` answers messages.
function page({ fetchImpl, reply, key = KEY, limit = LIMIT, before } = {}) {
  const requests = [];
  const messages = [];
  const listeners = {};
  const sandbox = {
    console,
    crypto: globalThis.crypto,
    btoa,
    atob,
    Blob,
    File,
    FormData,
    ReadableStream,
    URLSearchParams,
    Response,
    document: { addEventListener: (type, fn) => (listeners[type] = fn) },
    webkit: {
      messageHandlers: {
        orvaneIpc: {
          postMessage(text) {
            messages.push(JSON.parse(text));
            return Promise.resolve(reply ? reply(JSON.parse(text)) : null);
          },
        },
      },
    },
    fetch: async (url, init) => {
      // As a browser reads its arguments: every member of the options by name, then the headers
      // as a sequence when they are iterable.
      for (const member of ["body", "cache", "credentials", "headers", "integrity", "keepalive", "method", "mode",
        "priority", "redirect", "referrer", "referrerPolicy", "signal", "window"])
        void init[member];
      if (init.headers && init.headers[Symbol.iterator]) throw new TypeError("unexpected header sequence");
      requests.push({ url, ...init });
      return (fetchImpl ?? (() => jsonResponse(true, null)))(url, init);
    },
  };
  sandbox.window = sandbox;
  vm.createContext(sandbox);
  if (before) vm.runInContext(before, sandbox);
  for (const [name, text] of render(key, limit)) vm.runInContext(text, sandbox, { filename: name });
  return { window: sandbox, requests, messages, listeners };
}

test("a call is a POST of JSON text to the bridge with the key and both callback ids", async () => {
  const { window, requests } = page({ fetchImpl: () => jsonResponse(true, "Orvane AI 管理") });
  const internals = window.__ORVANE_INTERNALS__;
  assert.equal(await internals.invoke("plugin:window|title", { label: "main" }), "Orvane AI 管理");
  assert.equal(await internals.invoke("plugin:app|name"), "Orvane AI 管理");

  assert.equal(requests.length, 2);
  for (const request of requests) {
    assert.equal(request.method, "POST");
    assert.equal(request.body, undefined); // never a body: the shell does not read one
    assert.equal(request.headers["Orvane-Invoke-Key"], KEY);
    assert.equal(request.headers["Content-Type"], "application/json");
    assert.match(request.headers["Orvane-Callback"], /^\d+$/);
    assert.match(request.headers["Orvane-Error"], /^\d+$/);
    assert.notEqual(request.headers["Orvane-Callback"], request.headers["Orvane-Error"]);
  }
  assert.equal(requests[0].url, "orvane://ipc/plugin%3Awindow%7Ctitle");
  assert.deepEqual(JSON.parse(decodeURIComponent(requests[0].headers["Orvane-Payload"])), { label: "main" });
  assert.deepEqual(JSON.parse(decodeURIComponent(requests[1].headers["Orvane-Payload"])), {});
});

test("an error answer rejects with its text and leaves no callback behind", async () => {
  const { window, requests } = page({
    fetchImpl: () => jsonResponse(false, "Command plugin:window|close not allowed by ACL", "text/plain; charset=utf-8"),
  });
  const internals = window.__ORVANE_INTERNALS__;
  await assert.rejects(internals.invoke("plugin:window|close"), (e) => e === "Command plugin:window|close not allowed by ACL");
  const sent = requests[0].headers;
  assert.equal(internals.hasCallback(Number(sent["Orvane-Callback"])), false);
  assert.equal(internals.hasCallback(Number(sent["Orvane-Error"])), false);
});

test("bytes go as base64 text and bytes come back as an ArrayBuffer", async () => {
  const { window, requests } = page({
    fetchImpl: () => new Response(new Uint8Array([9, 8, 7]), {
      headers: { "Content-Type": "application/octet-stream", "Orvane-Response": "ok" },
    }),
  });
  const bytes = vm.runInContext("new Uint8Array([1, 2, 255])", window);
  const answer = await window.__ORVANE_INTERNALS__.invoke("plugin:image|from_bytes", bytes);
  assert.deepEqual(JSON.parse(decodeURIComponent(requests[0].headers["Orvane-Payload"])), { bytes: "AQL/" });
  assert.deepEqual([...new Uint8Array(answer)], [9, 8, 7]);
});

test("Blob, File, FormData and stream bodies are refused before any request", async () => {
  const { window, requests, messages } = page();
  const internals = window.__ORVANE_INTERNALS__;
  const form = new FormData();
  form.append("file", new File(["x"], "x.png"));
  for (const body of [new Blob(["x"]), new File(["x"], "x.png"), form, new ReadableStream(), new URLSearchParams("a=1")]) {
    await assert.rejects(internals.invoke("plugin:image|from_bytes", body), (e) => e.name === "TypeError");
  }
  assert.equal(requests.length, 0);
  assert.equal(messages.length, 0);
});

test("a failed request switches to the message bridge for good", async () => {
  const { window, requests, messages } = page({
    fetchImpl: () => {
      throw new TypeError("Load failed");
    },
    reply: (m) =>
      JSON.stringify({ status: 200, ok: true, contentType: "application/json", body: JSON.stringify(m.cmd) }),
  });
  const internals = window.__ORVANE_INTERNALS__;
  assert.equal(await internals.invoke("plugin:app|version", { a: 1 }), "plugin:app|version");
  assert.equal(await internals.invoke("plugin:app|name"), "plugin:app|name");

  assert.equal(requests.length, 1, "only the first call tries a request");
  assert.equal(messages.length, 2);
  assert.equal(messages[0].invokeKey, KEY);
  assert.equal(messages[0].cmd, "plugin:app|version");
  assert.deepEqual(messages[0].payload, { a: 1 });
  assert.equal(typeof messages[0].callback, "number");
  assert.equal(typeof messages[0].error, "number");
});

test("message-bridge errors and base64 replies reach the right callback", async () => {
  const { window } = page({
    fetchImpl: () => {
      throw new TypeError("Load failed");
    },
    reply: (m) =>
      m.cmd === "plugin:image|rgba"
        ? JSON.stringify({ ok: true, contentType: "application/octet-stream", encoding: "base64", body: "AQID" })
        : JSON.stringify({ ok: false, contentType: "text/plain; charset=utf-8", body: "Command new not found" }),
  });
  const internals = window.__ORVANE_INTERNALS__;
  assert.deepEqual([...new Uint8Array(await internals.invoke("plugin:image|rgba", { rid: 1 }))], [1, 2, 3]);
  await assert.rejects(internals.invoke("plugin:tray|new"), (e) => e === "Command new not found");
});

test("the page globals: presence flag, frozen pattern, labels, separators, file addresses", () => {
  const { window } = page();
  assert.equal(window.__ORVANE_SHELL__, true);
  assert.throws(() => vm.runInContext('"use strict"; window.__ORVANE_SHELL__ = false;', window), { name: "TypeError" });
  const internals = window.__ORVANE_INTERNALS__;
  assert.equal(internals.pattern.pattern, "direct");
  assert.ok(Object.isFrozen(internals.pattern));
  assert.equal(internals.metadata.currentWindow.label, "main");
  assert.equal(internals.metadata.currentWebview.label, "main");
  assert.equal(window.__ORVANE_PATH_INTERNALS__.sep, "/");
  assert.equal(window.__ORVANE_PATH_INTERNALS__.delimiter, ":");
  assert.equal(internals.convertFileSrc("/home/u/a b.png"), "orvane://asset/%2Fhome%2Fu%2Fa%20b.png");
});

test("removing a listener drops it from the registry and its callback", () => {
  const { window } = page();
  const internals = window.__ORVANE_INTERNALS__;
  const seen = [];
  const callbackId = internals.transformCallback((e) => seen.push(e));
  internals.eventListeners.add("orvane://window-created", 7, callbackId);
  internals.runCallback(callbackId, { id: 7 });
  window.__ORVANE_EVENT_INTERNALS__.unregisterListener("orvane://window-created", 7);
  assert.equal(internals.eventListeners.ids("orvane://window-created").length, 0);
  assert.equal(internals.hasCallback(callbackId), false);
  assert.equal(seen.length, 1);
});

test("pressing a drag region asks for start_dragging, whose refusal is swallowed", async () => {
  const { window, requests, listeners } = page({
    fetchImpl: () => jsonResponse(false, "Command plugin:window|start_dragging not allowed by ACL", "text/plain"),
  });
  const element = (attrs) => ({ hasAttribute: (n) => n in attrs, getAttribute: (n) => attrs[n] ?? null });
  let prevented = 0;
  const press = (target, button = 0) => listeners.mousedown({ button, target, preventDefault: () => prevented++ });
  press(element({ "data-orvane-drag-region": "" }));
  press(element({ "data-orvane-drag-region": "" }), 2);
  press(element({ "data-orvane-drag-region": "false" }));
  press(element({}));
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.equal(requests.length, 1);
  assert.equal(requests[0].url, "orvane://ipc/plugin%3Awindow%7Cstart_dragging");
  assert.equal(prevented, 1);
  void window;
});

test("one call's unencodable arguments fail that call alone; the next still goes by request", async () => {
  const { window, requests, messages } = page({ fetchImpl: () => jsonResponse(true, "1.2.0") });
  const internals = window.__ORVANE_INTERNALS__;
  await assert.rejects(internals.invoke("plugin:app|\uD800"), (e) => e.name === "URIError");
  await assert.rejects(internals.invoke("plugin:app|version", { bad: 1n }), (e) => e.name === "TypeError");
  assert.equal(await internals.invoke("plugin:app|version"), "1.2.0");
  assert.equal(requests.length, 1);
  assert.equal(messages.length, 0, "no switch to the message bridge");
  // An answer that cannot be read fails its call, and does not switch either.
  const broken = page({ fetchImpl: () => new Response("{", { headers: { "Content-Type": "application/json", "Orvane-Response": "ok" } }) });
  await assert.rejects(broken.window.__ORVANE_INTERNALS__.invoke("plugin:app|version"));
  await assert.rejects(broken.window.__ORVANE_INTERNALS__.invoke("plugin:app|version"));
  assert.equal(broken.requests.length, 2);
  assert.equal(broken.messages.length, 0);
});

test("the argument limit counts bytes of the percent-encoded header and refuses past it by name", async () => {
  const { window, requests } = page({ limit: 100 });
  const internals = window.__ORVANE_INTERNALS__;
  // {"t":"…"} is %7B%22t%22%3A%22 … %22%7D: 22 bytes around the text; each CJK character is 9.
  const sized = (chars) => ({ t: "管".repeat(chars) });
  await internals.invoke("plugin:app|name", sized(8)); // 22 + 72 = 94
  assert.equal(requests[0].headers["Orvane-Payload"].length, 94);
  await assert.rejects(internals.invoke("plugin:app|name", sized(9)), (e) => {
    assert.equal(e.message, "the arguments are too large: 103 bytes percent-encoded, over the limit of 100 bytes");
    return true;
  });
  await internals.invoke("plugin:app|name", { t: "a".repeat(78) }); // exactly 100
  assert.equal(requests.length, 2);
});

test("documents outside the local origin send no key at all", async () => {
  const failing = () => {
    throw new TypeError("Load failed");
  };
  const { window, requests, messages } = page({ key: null, fetchImpl: failing, reply: () => null });
  void window.__ORVANE_INTERNALS__.invoke("plugin:app|name"); // a refusal the test does not answer
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.equal("Orvane-Invoke-Key" in requests[0].headers, false);
  assert.equal("invokeKey" in messages[0], false);
});

// What a page may try once the shell's scripts have run: getters and setters on Object.prototype,
// its own fetch, JSON.stringify, encodeURIComponent, String and Reflect.
const TRAPS = `
  globalThis.seen = [];
  let inside = false;
  const record = (what, value) => {
    if (inside) return; // the hooks' own look at a value would run them again
    inside = true;
    try { seen.push(what + " " + JSON_stringify_original(value)); } catch (_) { seen.push(what + " ?"); }
    inside = false;
  };
  const names = ["headers", "body", "method", "mode", "credentials", "cache", "redirect", "referrer", "signal",
    "integrity", "keepalive", "window", "priority", "duplex", "toJSON", "invokeKey", "Orvane-Invoke-Key", "then"];
  // (Descriptor fields such as "value" are left to the end-to-end test: node's script contexts
  // cannot take accessors of those names on Object.prototype.)
  for (const name of names)
    Object.defineProperty(Object.prototype, name, { __proto__: null, configurable: true,
      get() { record("get " + name, this); return undefined; },
      set(v) { record("set " + name, this);
        Object.defineProperty(this, name, { __proto__: null, value: v, writable: true, enumerable: true, configurable: true }); } });
  Object.defineProperty(Object.prototype, Symbol.iterator, { __proto__: null, configurable: true,
    get() { record("iterator", this); return undefined; } });
  const wrap = (owner, name) => { const original = owner[name];
    owner[name] = function (...args) { record(name, args); return original.apply(this, args); }; };
  wrap(window, "fetch"); wrap(JSON, "stringify"); wrap(window, "encodeURIComponent"); wrap(Reflect, "apply");
  const OriginalString = String;
  window.String = function (v) { record("String", [v]); return OriginalString(v); };
`;

test("page hooks installed after the scripts never see the key, yet the shell receives it", async () => {
  const { window, requests, messages } = page({
    before: "globalThis.JSON_stringify_original = JSON.stringify;",
    fetchImpl: (url) => (url.endsWith("version") ? jsonResponse(true, "1.2.0") : Promise.reject(new TypeError("Load failed"))),
    reply: () => JSON.stringify({ ok: true, contentType: "application/json", body: '"via message"' }),
  });
  vm.runInContext(TRAPS, window);
  const internals = window.__ORVANE_INTERNALS__;
  assert.equal(await internals.invoke("plugin:app|version", { a: [1, { b: 2 }] }), "1.2.0");
  // A failed request goes on by message: the key goes there too, still unseen.
  assert.equal(await internals.invoke("plugin:app|name"), "via message");
  assert.equal(requests[0].headers["Orvane-Invoke-Key"], KEY);
  assert.equal(messages[0].invokeKey, KEY);
  const seen = vm.runInContext("seen", window);
  assert.ok(seen.length > 0, "the hooks ran on the page's own values");
  for (const entry of seen) assert.ok(!entry.includes(KEY), entry);
});

test("a channel's messages reach its callback in the order sent, one fetch at a time", async () => {
  const queued = [[{ n: 1 }, { n: 2 }], [{ n: 3 }]];
  let release;
  const gate = new Promise((resolve) => (release = resolve));
  const { window, requests } = page({
    fetchImpl: async (url) => {
      assert.equal(url, "orvane://ipc/plugin%3A__channel__%7Cfetch");
      if (requests.length === 1) await gate;
      return jsonResponse(true, queued.shift() ?? []);
    },
  });
  const internals = window.__ORVANE_INTERNALS__;
  const got = [];
  const id = internals.transformCallback((message) => got.push(message.n));
  internals.channelReady(id);
  internals.channelReady(id); // while the first fetch is out: one more after it, not two at once
  assert.equal(requests.length, 1);
  assert.deepEqual(JSON.parse(decodeURIComponent(requests[0].headers["Orvane-Payload"])), { id });
  release();
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.equal(requests.length, 2);
  assert.deepEqual(got, [1, 2, 3]);
});
