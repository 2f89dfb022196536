// The command transport: a POST to the bridge's address, or, once such a request cannot be made
// at all, the message bridge for good. The arguments are JSON text (bytes as base64 in
// {"bytes": …}) carried, percent-encoded, in a request header: the shell never reads a request
// body, since WebKit's UI process crashes on reading one that holds a Blob or a File.
// The shell replaces the placeholders when it injects this script; documents outside the local
// origin get no key (null), so their calls are refused for the missing key.
// Everything that touches the key is taken now, before any page script runs, and the request is
// built from objects without a prototype: a page's getters on Object.prototype, or its own
// fetch, JSON.stringify or encodeURIComponent, never see it.
(function () {
  "use strict";
  const internals = window.__ORVANE_INTERNALS__;
  if (!internals || Object.prototype.hasOwnProperty.call(internals, "ipc")) return;

  const INVOKE_KEY = __ORVANE_INVOKE_KEY__;
  // Bytes of the percent-encoded arguments header; the shell refuses more with the same words.
  const MAX_ARGS_BYTES = __ORVANE_MAX_ARGS_BYTES__;
  const BRIDGE = "orvane://ipc/";
  const CHANNEL_FETCH = "plugin:__channel__|fetch";

  const apply = Reflect.apply;
  const defineProperty = Object.defineProperty;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const encode = encodeURIComponent;
  const fetchNative = typeof window.fetch === "function" ? window.fetch : null;
  const bridge = window.__ORVANE_IPC__;
  const postNative = bridge && typeof bridge.postMessage === "function" ? bridge.postMessage : null;
  const TypeErrorNative = TypeError;
  const UintBytes = Uint8Array;
  const isView = ArrayBuffer.isView;
  const tagOf = Object.prototype.toString;
  const fromCharCode = String.fromCharCode;
  const btoaNative = typeof window.btoa === "function" ? window.btoa : null;
  const atobNative = typeof window.atob === "function" ? window.atob : null;
  const runCallback = internals.runCallback;
  const invoke = internals.invoke;
  let useMessages = fetchNative === null;

  const isA = (value, name) => typeof globalThis[name] === "function" && value instanceof globalThis[name];

  function toBase64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += apply(fromCharCode, null, apply(bytes.subarray, bytes, [i, i + 0x8000]));
    return apply(btoaNative, window, [text]);
  }

  function fromBase64(text) {
    const binary = apply(atobNative, window, [text]);
    const bytes = new UintBytes(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes.buffer;
  }

  // The arguments as a JSON value. The shell never reads a Blob, File, FormData or stream.
  function encodePayload(payload) {
    if (payload === undefined) return {};
    for (const name of ["Blob", "FormData", "ReadableStream", "URLSearchParams"])
      if (isA(payload, name)) throw new TypeErrorNative("a " + name + " cannot be sent to the shell: send JSON or bytes");
    if (apply(tagOf, payload, []) === "[object ArrayBuffer]") return { bytes: toBase64(new UintBytes(payload)) };
    if (isView(payload)) return { bytes: toBase64(new UintBytes(payload.buffer, payload.byteOffset, payload.byteLength)) };
    return payload;
  }

  function deliver(message, ok, data) {
    apply(runCallback, internals, [ok ? message.callback : message.error, data]);
  }

  async function readAnswer(response) {
    const type = (response.headers.get("Content-Type") || "").toLowerCase();
    if (type.startsWith("application/json")) return response.json();
    if (type.startsWith("application/octet-stream")) return response.arrayBuffer();
    return response.text();
  }

  function sendMessage(call) {
    if (!postNative) return Promise.reject(new TypeErrorNative("the shell's message bridge is not available"));
    // Put together from texts, so that no page hook sees an object holding the key.
    let text = '{"cmd":' + call.cmdText + ',"callback":' + call.callback + ',"error":' + call.error;
    text += ',"options":' + call.optionsText + ',"payload":' + call.body;
    if (INVOKE_KEY !== null) text += ',"invokeKey":' + apply(stringify, null, [INVOKE_KEY]);
    text += "}";
    const sent = apply(postNative, bridge, [text]);
    if (!sent || typeof sent.then !== "function") return undefined; // the shell answers by runCallback
    return sent.then(
      (replyText) => {
        // A dropped call has no reply at all.
        if (replyText === undefined || replyText === null) return;
        const reply = apply(parse, null, ["" + replyText]);
        let data = reply.body;
        if (reply.encoding === "base64") data = fromBase64(reply.body);
        else if (("" + (reply.contentType || "")).startsWith("application/json")) data = apply(parse, null, [reply.body]);
        deliver(call, reply.ok === true, data);
      },
      (reason) => deliver(call, false, "" + (reason && reason.message ? reason.message : reason)),
    );
  }

  async function sendRequest(call) {
    const headers = {
      __proto__: null,
      "Content-Type": "application/json",
      "Orvane-Payload": call.encoded,
      "Orvane-Callback": "" + call.callback,
      "Orvane-Error": "" + call.error,
    };
    if (INVOKE_KEY !== null) defineProperty(headers, "Orvane-Invoke-Key", { __proto__: null, value: INVOKE_KEY, enumerable: true });
    let response;
    try {
      response = await apply(fetchNative, window, [call.url, { __proto__: null, method: "POST", headers }]);
    } catch (_) {
      // The request itself could not be made (the page's policy may forbid it): messages from now on.
      useMessages = true;
      return sendMessage(call);
    }
    const ok = response.headers.get("Orvane-Response") === "ok";
    deliver(call, ok, await readAnswer(response));
    return undefined;
  }

  defineProperty(internals, "ipc", {
    // Everything that can fail on the caller's own arguments fails here, for this call alone.
    value: function ipc(message) {
      const body = apply(stringify, null, [encodePayload(message.payload)]);
      if (body === undefined) throw new TypeErrorNative("the arguments cannot be sent to the shell as JSON");
      const encoded = encode(body);
      if (encoded.length > MAX_ARGS_BYTES)
        throw new RangeError(
          "the arguments are too large: " + encoded.length + " bytes percent-encoded, over the limit of " + MAX_ARGS_BYTES + " bytes",
        );
      const cmd = "" + message.cmd;
      const options = message.options === undefined ? null : message.options;
      const call = {
        __proto__: null,
        url: BRIDGE + encode(cmd),
        cmdText: apply(stringify, null, [cmd]),
        callback: +message.callback,
        error: +message.error,
        optionsText: apply(stringify, null, [options]) || "null",
        body,
        encoded,
      };
      return useMessages ? sendMessage(call) : sendRequest(call);
    },
    writable: false,
    configurable: false,
    enumerable: true,
  });

  // Channels: the shell keeps a command's streamed messages and says when a channel has some;
  // one fetch at a time per channel, so its messages reach the callback in the order sent.
  const channels = new Map();
  defineProperty(internals, "channelReady", {
    value: function channelReady(id) {
      let state = channels.get(id);
      if (!state) channels.set(id, (state = { fetching: false, again: false }));
      if (state.fetching) {
        state.again = true;
        return;
      }
      state.fetching = true;
      const done = () => {
        state.fetching = false;
        if (state.again) {
          state.again = false;
          channelReady(id);
        } else {
          channels.delete(id);
        }
      };
      apply(invoke, internals, [CHANNEL_FETCH, { id }]).then(
        (messages) => {
          for (const data of messages) apply(runCallback, internals, [id, data]);
          done();
        },
        (reason) => {
          console.warn("[orvane] channel " + id + ": " + reason);
          done();
        },
      );
    },
    writable: false,
    configurable: false,
    enumerable: true,
  });
})();
