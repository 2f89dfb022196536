// The top frame's outside-address scripts in bare script contexts: the page world's route of
// window.open and the shell world's listener, which share the document as in WebKit.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import vm from "node:vm";

const dir = process.env.ORVANE_SCRIPTS_DIR ?? new URL("../../src/app/scripts/", import.meta.url).pathname;
const ROUTE = readFileSync(join(dir, "top", "outside-route.js"), "utf8");
const LISTENER = readFileSync(join(dir, "top", "outside-listener.js"), "utf8");

class Element {
  constructor(tag, attributes = {}, parent = null) {
    this.tag = tag;
    this.attributes = attributes;
    this.parent = parent;
  }
  getAttribute(name) {
    return name in this.attributes ? this.attributes[name] : null;
  }
  hasAttribute(name) {
    return name in this.attributes;
  }
  get href() {
    return new URL(this.attributes.href, "orvane://localhost/").href;
  }
  // Enough of closest() for "a[href], area[href]".
  closest() {
    for (let node = this; node; node = node.parent)
      if ((node.tag === "a" || node.tag === "area") && node.hasAttribute("href")) return node;
    return null;
  }
}

// One page: `origin` of its top document, whether the user is acting, whether it is a child frame.
function page({ origin = "orvane://localhost", acting = true, child = false } = {}) {
  const document = new EventTarget();
  const posted = [];
  const openedByWebKit = [];
  const clicks = [];
  const location = { href: origin + "/tools/pictoloom", origin };
  const common = { URL, CustomEvent, EventTarget, document, location, String };

  const pageWorld = {
    ...common,
    open: (...args) => (openedByWebKit.push(args), null),
  };
  pageWorld.window = pageWorld;
  pageWorld.top = child ? {} : pageWorld;
  vm.runInNewContext(ROUTE, pageWorld);

  const shellWorld = {
    ...common,
    Element,
    navigator: { userActivation: { get isActive() { return acting; } } },
    webkit: { messageHandlers: { orvaneOutside: { postMessage: (m) => posted.push({ ...m }) } } },
    addEventListener: (type, fn) => type === "click" && clicks.push(fn),
  };
  shellWorld.window = shellWorld;
  shellWorld.top = child ? {} : shellWorld;
  vm.runInNewContext(LISTENER, shellWorld);

  const click = (target, fields = {}) =>
    clicks.forEach((fn) =>
      fn({ isTrusted: true, defaultPrevented: false, button: 0, ctrlKey: false, shiftKey: false, altKey: false,
           metaKey: false, target, ...fields }),
    );
  return { open: (...args) => pageWorld.window.open(...args), click, posted, openedByWebKit, document };
}

test("window.open of a web address goes to the shell with the user's activation, and opens nothing itself", () => {
  for (const acting of [true, false]) {
    const p = page({ acting });
    assert.equal(p.open("https://pay.example.com/gateway?o=1", "_blank", "noopener,noreferrer"), null);
    assert.deepEqual(p.posted, [{ url: "https://pay.example.com/gateway?o=1", activation: acting }]);
    assert.deepEqual(p.openedByWebKit, []);
  }
});

test("an outside-address event that a script sends itself goes on only in the parsed form", () => {
  const p = page();
  const send = (detail) =>
    p.document.dispatchEvent(new CustomEvent("orvane-outside-request", { detail }));
  for (const detail of ["https://exa\u200Bmple.com/", "https://example.com/\u202Egnp.exe",
    "https://example.com/a\u0085b", "https://example.com/a\u00A0b", "HTTPS://example.com/",
    "https://example.com", "not a url", 7])
    send(detail);
  assert.deepEqual(p.posted, []);
  send("https://xn--mnchen-3ya.de/a%E2%80%8B?q=%C2%85");
  assert.deepEqual(p.posted, [{ url: "https://xn--mnchen-3ya.de/a%E2%80%8B?q=%C2%85", activation: true }]);
});

test("every other window.open is WebKit's, which opens no window", () => {
  const p = page();
  p.open("blob:orvane://localhost/3f0c", "_blank");
  p.open("data:text/html,x");
  p.open("/help", "_blank");
  p.open("https://example.com/", "_self");
  p.open("not a url at all ::");
  assert.deepEqual(p.posted, []);
  assert.equal(p.openedByWebKit.length, 5);
});

test("a plain click on a link aimed at a new window goes to the shell; nothing else does", () => {
  const p = page();
  const link = new Element("a", { href: "https://help.example.com/faq", target: "_blank" });
  const inside = new Element("span", {}, link);
  p.click(inside);
  assert.deepEqual(p.posted, [{ url: "https://help.example.com/faq", activation: true }]);

  const refused = page();
  for (const fields of [{ button: 1 }, { button: 2 }, { ctrlKey: true }, { shiftKey: true }, { metaKey: true },
    { isTrusted: false }, { defaultPrevented: true }])
    refused.click(link, fields);
  refused.click(new Element("a", { href: "https://x.example.com/", target: "_self" }));
  refused.click(new Element("a", { href: "https://x.example.com/" }));
  refused.click(new Element("a", { href: "https://x.example.com/", target: "_blank", download: "" }));
  refused.click(new Element("div"));
  assert.deepEqual(refused.posted, []);
});

test("a remote top document and every child frame send nothing", () => {
  for (const options of [{ origin: "https://remote.example.com" }, { child: true }]) {
    const p = page(options);
    p.open("https://pay.example.com/");
    p.click(new Element("a", { href: "https://help.example.com/", target: "_blank" }));
    assert.deepEqual(p.posted, [], JSON.stringify(options));
  }
});
