// The command transport: a POST to the bridge's address, or, once a request has failed, the
// message bridge for good. The arguments are JSON text (bytes as base64 in {"bytes": …}) carried,
// percent-encoded, in a request header: the shell never reads a request body, since WebKit's UI
// process crashes on reading one that holds a Blob or a File.
// The shell replaces the key placeholder when it injects this script.
(function () {
  "use strict";
  const internals = window.__ORVANE_INTERNALS__;
  if (!internals || Object.prototype.hasOwnProperty.call(internals, "ipc")) return;

  const INVOKE_KEY = __ORVANE_INVOKE_KEY__;
  const BRIDGE = "orvane://ipc/";
  const MAX_PAYLOAD_CHARS = 1024 * 1024;
  // Taken now, so that a page replacing fetch does not see the key.
  const nativeFetch = typeof window.fetch === "function" ? window.fetch.bind(window) : null;
  let useMessages = nativeFetch === null;

  const isA = (value, name) => typeof globalThis[name] === "function" && value instanceof globalThis[name];

  function toBase64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes.buffer;
  }

  // The arguments as a JSON value. The shell never reads a Blob, File, FormData or stream.
  function encodePayload(payload) {
    if (payload === undefined) return {};
    for (const name of ["Blob", "FormData", "ReadableStream", "URLSearchParams"])
      if (isA(payload, name))
        throw new TypeError("a " + name + " cannot be sent to the shell: send JSON or bytes");
    if (Object.prototype.toString.call(payload) === "[object ArrayBuffer]")
      return { bytes: toBase64(new Uint8Array(payload)) };
    if (ArrayBuffer.isView(payload))
      return { bytes: toBase64(new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength)) };
    return payload;
  }

  function deliver(message, ok, data) {
    internals.runCallback(ok ? message.callback : message.error, data);
  }

  async function readAnswer(response) {
    const type = (response.headers.get("Content-Type") || "").toLowerCase();
    if (type.startsWith("application/json")) return response.json();
    if (type.startsWith("application/octet-stream")) return response.arrayBuffer();
    return response.text();
  }

  function sendMessage(message, body) {
    const text = JSON.stringify({
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      options: message.options === undefined ? null : message.options,
      payload: JSON.parse(body),
      invokeKey: INVOKE_KEY,
    });
    const sent = window.__ORVANE_IPC__.postMessage(text);
    if (!sent || typeof sent.then !== "function") return undefined; // the shell answers by runCallback
    return sent.then(
      (replyText) => {
        // A dropped call has no reply at all.
        if (replyText === undefined || replyText === null) return;
        const reply = JSON.parse(String(replyText));
        let data = reply.body;
        if (reply.encoding === "base64") data = fromBase64(reply.body);
        else if (String(reply.contentType || "").startsWith("application/json")) data = JSON.parse(reply.body);
        deliver(message, reply.ok === true, data);
      },
      (reason) => deliver(message, false, String(reason && reason.message ? reason.message : reason)),
    );
  }

  async function sendRequest(message, body) {
    let response;
    try {
      response = await nativeFetch(BRIDGE + encodeURIComponent(message.cmd), {
        method: "POST",
        headers: {
          "Content-Type": "application/json",
          "Orvane-Payload": encodeURIComponent(body),
          "Orvane-Invoke-Key": INVOKE_KEY,
          "Orvane-Callback": String(message.callback),
          "Orvane-Error": String(message.error),
        },
      });
    } catch (_) {
      useMessages = true;
      return sendMessage(message, body);
    }
    const ok = response.headers.get("Orvane-Response") === "ok";
    deliver(message, ok, await readAnswer(response));
    return undefined;
  }

  Object.defineProperty(internals, "ipc", {
    value: function ipc(message) {
      // Throws before anything is sent when the arguments cannot go as text.
      const body = JSON.stringify(encodePayload(message.payload));
      if (body === undefined) throw new TypeError("the arguments cannot be sent to the shell as JSON");
      if (body.length > MAX_PAYLOAD_CHARS) throw new TypeError("the arguments are too large to send to the shell");
      return useMessages ? sendMessage(message, body) : sendRequest(message, body);
    },
    writable: false,
    configurable: false,
    enumerable: true,
  });
})();
