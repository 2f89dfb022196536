// Top frame, page world: window.open of a web address becomes an event that the shell's world
// sees; the shell may hand it to the user's browser. Anything else goes to WebKit, which opens
// no window.
(function () {
  "use strict";
  if (window.top !== window) return;
  const open = window.open;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const target = document;
  window.open = function (url, name, features) {
    let address = null;
    try {
      address = new URL(String(url ?? ""), location.href);
    } catch {
      address = null;
    }
    const own = name === "_self" || name === "_parent" || name === "_top";
    if (address && !own && (address.protocol === "http:" || address.protocol === "https:")) {
      dispatch.call(target, new CustomEvent("orvane-outside-request", { detail: address.href }));
      return null;
    }
    return open.apply(this, arguments);
  };
})();
