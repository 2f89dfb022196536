// Top frame, the shell's own world: an outside address asked for by a document of the local
// origin goes to the shell with whether the user is acting now. A link aimed at a new window
// counts only for the user's own plain click; middle clicks and the context menu stay refused.
(function () {
  "use strict";
  if (window.top !== window || location.origin !== "orvane://localhost") return;
  const handler = window.webkit.messageHandlers.orvaneOutside;
  const acting = () => !!(navigator.userActivation && navigator.userActivation.isActive);
  const send = (url, activation) => handler.postMessage({ url: String(url), activation });

  document.addEventListener("orvane-outside-request", (event) => {
    if (typeof event.detail === "string") send(event.detail, acting());
  });

  const SAME_WINDOW = new Set(["", "_self", "_parent", "_top"]);
  window.addEventListener("click", (event) => {
    if (!event.isTrusted || event.defaultPrevented || event.button !== 0) return;
    if (event.ctrlKey || event.shiftKey || event.altKey || event.metaKey) return;
    const link = event.target instanceof Element ? event.target.closest("a[href], area[href]") : null;
    if (!link || link.hasAttribute("download")) return;
    if (SAME_WINDOW.has((link.getAttribute("target") || "").toLowerCase())) return;
    send(link.href, true);
  });
})();
