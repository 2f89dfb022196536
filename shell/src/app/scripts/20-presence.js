// Says that the page runs inside the shell.
(function () {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__ORVANE_SHELL__")) return;
  Object.defineProperty(window, "__ORVANE_SHELL__", {
    value: true,
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
