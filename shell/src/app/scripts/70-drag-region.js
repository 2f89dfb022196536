// Elements marked data-orvane-drag-region move the window when pressed. The shell does not
// grant start_dragging, so the call is refused and nothing moves.
(function () {
  "use strict";
  const internals = window.__ORVANE_INTERNALS__;
  if (!internals || typeof document === "undefined") return;
  const ATTRIBUTE = "data-orvane-drag-region";
  document.addEventListener("mousedown", (event) => {
    const target = event.target;
    if (event.button !== 0 || !target || typeof target.hasAttribute !== "function") return;
    // Only the marked element itself, so controls inside a drag region keep working.
    if (!target.hasAttribute(ATTRIBUTE) || target.getAttribute(ATTRIBUTE) === "false") return;
    event.preventDefault();
    internals.invoke("plugin:window|start_dragging").catch(() => {});
  });
})();
