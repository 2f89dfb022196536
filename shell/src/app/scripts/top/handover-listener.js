// Top frame, the shell's own world: the interface's "新标签页打开" and "在 CodePen 中打开" send
// their text by an event; a document of the local origin passes it on with whether the user is
// acting now, and the shell writes the page for the user's browser.
(function () {
  "use strict";
  if (window.top !== window || location.origin !== "orvane://localhost") return;
  const handler = window.webkit.messageHandlers.orvaneHandover;
  const largest = __ORVANE_LARGEST_TEXT__;
  const acting = () => !!(navigator.userActivation && navigator.userActivation.isActive);
  const listen = (type, kind) =>
    document.addEventListener(type, (event) => {
      const text = event.detail;
      if (typeof text !== "string") return;
      // Each UTF-16 unit is a byte of UTF-8 or more: a longer text is too large either way, and
      // is not carried across.
      if (text.length > largest) handler.postMessage({ kind, oversize: true, activation: acting() });
      else handler.postMessage({ kind, text, activation: acting() });
    });
  listen("orvane-browser-page", "page");
  listen("orvane-browser-codepen", "codepen");
})();
