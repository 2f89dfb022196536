// Top frame, page world: the page's window.close() becomes an event that the shell's world sees,
// because WebKit ignores window.close() once the page has pushed history entries.
(function () {
  "use strict";
  if (window.top !== window) return;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const target = document;
  window.close = function close() {
    dispatch.call(target, new CustomEvent("orvane-close-request"));
  };
})();
