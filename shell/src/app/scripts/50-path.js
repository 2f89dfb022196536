// The path group's separators, as the shell's path arithmetic uses them.
(function () {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__ORVANE_PATH_INTERNALS__")) return;
  Object.defineProperty(window, "__ORVANE_PATH_INTERNALS__", {
    value: Object.freeze({ sep: "/", delimiter: ":" }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
