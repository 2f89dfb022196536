// The event group's removal of a listener from the page's registries.
(function () {
  "use strict";
  const internals = window.__ORVANE_INTERNALS__;
  if (!internals || Object.prototype.hasOwnProperty.call(window, "__ORVANE_EVENT_INTERNALS__")) return;
  Object.defineProperty(window, "__ORVANE_EVENT_INTERNALS__", {
    value: Object.freeze({
      unregisterListener(event, eventId) {
        const callbackId = internals.eventListeners.remove(event, eventId);
        if (callbackId !== undefined) internals.unregisterCallback(callbackId);
      },
    }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
