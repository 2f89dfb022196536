// The injected page scripts in a bare script context: a fake window with a mock fetch and a
// mock message handler.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import vm from "node:vm";

const dir = process.env.ORVANE_SCRIPTS_DIR ?? new URL("../../src/app/scripts/", import.meta.url).pathname;
const KEY = "k3y.with-Z85:chars!";
const scripts = readdirSync(dir)
  .filter((name) => name.endsWith(".js"))
  .sort()
  .map((name) => [name, readFileSync(join(dir, name), "utf8").replaceAll("__ORVANE_INVOKE_KEY__", JSON.stringify(KEY))]);

function jsonResponse(ok, body, type = "application/json") {
  return new Response(type.startsWith("application/json") ? JSON.stringify(body) : body, {
    headers: { "Content-Type": type, "Orvane-Response": ok ? "ok" : "error" },
  });
}

// A fresh page: `fetchImpl(url, init)` answers requests, `reply(text)` answers messages.
function page({ fetchImpl, reply } = {}) {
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
      requests.push({ url, ...init });
      return (fetchImpl ?? (() => jsonResponse(true, null)))(url, init);
    },
  };
  sandbox.window = sandbox;
  vm.createContext(sandbox);
  for (const [name, text] of scripts) vm.runInContext(text, sandbox, { filename: name });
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
