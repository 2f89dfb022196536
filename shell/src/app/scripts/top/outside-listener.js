// Top frame, the shell's own world: an outside address asked for by a document of the local
// origin goes to the shell with whether the user is acting now. A link aimed at a new window
// counts only for the user's own plain click; middle clicks and the context menu stay refused.
(function () {
  "use strict";
  if (window.top !== window || location.origin !== "orvane://localhost") return;
  const handler = window.webkit.messageHandlers.orvaneOutside;
  const acting = () => !!(navigator.userActivation && navigator.userActivation.isActive);
  const send = (url, activation) => handler.postMessage({ url: String(url), activation });

  // The page's route sends a parsed address's href; a script sending the event itself may send
  // anything, and only what is already in that form goes on (the shell checks it once more).
  const parsedForm = (text) => {
    try {
      return new URL(text).href === text;
    } catch {
      return false;
    }
  };
  document.addEventListener("orvane-outside-request", (event) => {
    if (typeof event.detail === "string" && parsedForm(event.detail)) send(event.detail, acting());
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
