// The message bridge: text messages to the shell through the webview's script message channel.
// With a reply-capable handler, postMessage answers with a promise of the shell's reply text.
(function () {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__ORVANE_IPC__")) return;
  // Taken now, before any page script can replace it.
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.orvaneIpc;
  const post = handler ? handler.postMessage.bind(handler) : null;
  Object.defineProperty(window, "__ORVANE_IPC__", {
    value: Object.freeze({
      postMessage(message) {
        if (!post) return Promise.reject(new Error("the shell's message bridge is not available"));
        // Only texts: a conversion here would run page code on the message.
        if (typeof message !== "string") return Promise.reject(new TypeError("the message must be a text"));
        return post(message);
      },
    }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
