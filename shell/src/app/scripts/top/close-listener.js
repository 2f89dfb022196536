// Top frame, the shell's own world: only a document of the local origin passes the request on.
(function () {
  "use strict";
  if (window.top !== window || location.origin !== "orvane://localhost") return;
  const handler = window.webkit.messageHandlers.orvaneClose;
  document.addEventListener("orvane-close-request", () => handler.postMessage("close"));
})();
