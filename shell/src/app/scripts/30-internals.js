// The internals object: labels, the callback registry, invoke() and the event listener registry.
// The transport (40-transport.js) installs internals.ipc.
(function () {
  "use strict";
  let internals = window.__ORVANE_INTERNALS__;
  if (!internals || typeof internals !== "object") {
    internals = {};
    Object.defineProperty(window, "__ORVANE_INTERNALS__", {
      value: internals,
      writable: false,
      configurable: false,
      enumerable: false,
    });
  }
  const define = (name, value) => {
    if (!Object.prototype.hasOwnProperty.call(internals, name))
      Object.defineProperty(internals, name, { value, writable: false, configurable: false, enumerable: true });
  };

  if (!internals.plugins) internals.plugins = {};
  // Messages go straight to the shell: no isolating frame.
  define("pattern", Object.freeze({ pattern: "direct" }));
  define(
    "metadata",
    Object.freeze({
      currentWindow: Object.freeze({ label: "main" }),
      currentWebview: Object.freeze({ windowLabel: "main", label: "main" }),
    }),
  );

  const callbacks = new Map();
  const randomId = () => {
    const value = new Uint32Array(1);
    window.crypto.getRandomValues(value);
    return value[0];
  };
  define("transformCallback", function transformCallback(callback, once = false) {
    let id = randomId();
    while (callbacks.has(id)) id = randomId();
    callbacks.set(id, (data) => {
      if (once) callbacks.delete(id);
      if (typeof callback === "function") return callback(data);
      return undefined;
    });
    return id;
  });
  define("unregisterCallback", (id) => callbacks.delete(id));
  define("runCallback", (id, data) => {
    const callback = callbacks.get(id);
    if (callback) callback(data);
    else console.warn("[orvane] no callback with id " + id);
  });
  define("hasCallback", (id) => callbacks.has(id));

  // A file path as an address the shell answers.
  define("convertFileSrc", (filePath, protocol = "asset") =>
    "orvane://" + String(protocol) + "/" + encodeURIComponent(String(filePath)));

  // event name → Map(listener id → callback id)
  const listeners = new Map();
  define(
    "eventListeners",
    Object.freeze({
      add(event, eventId, callbackId) {
        if (!listeners.has(event)) listeners.set(event, new Map());
        listeners.get(event).set(eventId, callbackId);
      },
      remove(event, eventId) {
        const forEvent = listeners.get(event);
        if (!forEvent || !forEvent.has(eventId)) return undefined;
        const callbackId = forEvent.get(eventId);
        forEvent.delete(eventId);
        if (forEvent.size === 0) listeners.delete(event);
        return callbackId;
      },
      ids(event) {
        return Array.from((listeners.get(event) || new Map()).keys());
      },
    }),
  );

  define("invoke", function invoke(cmd, args = {}, options = undefined) {
    return new Promise((resolve, reject) => {
      const callback = internals.transformCallback((data) => {
        callbacks.delete(error);
        resolve(data);
      }, true);
      const error = internals.transformCallback((data) => {
        callbacks.delete(callback);
        reject(data);
      }, true);
      const refuse = (reason) => {
        callbacks.delete(callback);
        callbacks.delete(error);
        reject(reason);
      };
      if (typeof internals.ipc !== "function") {
        refuse(new Error("the shell's command transport is not available"));
        return;
      }
      try {
        Promise.resolve(internals.ipc({ cmd: String(cmd), callback, error, payload: args, options })).catch(refuse);
      } catch (reason) {
        refuse(reason);
      }
    });
  });
})();
