import { describe, expect, it } from "vitest";
import { BABEL_STANDALONE_URL } from "../constants";
import { fileNameFromDisposition } from "../exportCode";
import { readReport } from "../helperProtocol";
import { codePenPrefill } from "../openInCodePen";
import { withBaseElement } from "../openInNewTab";
import { pinBabelStandalone } from "../pinBabelStandalone";
import { withHelper } from "../selectHelper";
import { cutToHtmlDocument, shownCode } from "../shownCode";
import type { Commit } from "../../types";

const PIN = BABEL_STANDALONE_URL;

describe("pinBabelStandalone", () => {
  it.each([
    ["unpkg, minified, versioned", "https://unpkg.com/@babel/standalone@7.0.0/babel.min.js", PIN],
    ["unpkg, plain, versioned", "https://unpkg.com/@babel/standalone@7.0.0/babel.js", PIN],
    ["jsdelivr, minified", "https://cdn.jsdelivr.net/npm/@babel/standalone@7.0.0/babel.min.js", PIN],
    ["jsdelivr, plain, http", "http://cdn.jsdelivr.net/npm/@babel/standalone@7.0.0/babel.js", PIN],
    ["no version", "https://unpkg.com/@babel/standalone/babel.min.js", PIN],
    ["tag name", "https://unpkg.com/@babel/standalone@latest/babel.min.js", "unchanged"],
    ["jsdelivr without /npm", "https://cdn.jsdelivr.net/@babel/standalone@7.0.0/babel.min.js", "unchanged"],
    ["another host", "https://example.com/@babel/standalone@7.0.0/babel.min.js", "unchanged"],
    ["another file", "https://unpkg.com/@babel/standalone@7.0.0/babel.min.jsx", "unchanged"],
  ])("%s", (_name, address, expected) => {
    const code = `<script src="${address}"></script><script src="${address}"></script>`;
    const want = expected === "unchanged" ? address : expected;
    expect(pinBabelStandalone(code)).toBe(`<script src="${want}"></script><script src="${want}"></script>`);
  });
});

describe("withBaseElement", () => {
  const base = '<base href="orvane://localhost/">';
  it.each([
    [
      "after the head start tag",
      "<html><head><title>t</title></head></html>",
      `<html><head>${base}<title>t</title></head></html>`,
    ],
    [
      "upper-case head with attributes",
      '<HTML><HEAD lang="en"><title>t</title>',
      `<HTML><HEAD lang="en">${base}<title>t</title>`,
    ],
    ["header does not count", "<header>x</header><head>", `<header>x</header><head>${base}`],
    [
      "code with a base element is unchanged",
      '<head><BASE\thref="/x/"></head>',
      '<head><BASE\thref="/x/"></head>',
    ],
    ["code without a head is unchanged", "<body>x</body>", "<body>x</body>"],
  ])("%s", (_name, code, expected) => {
    expect(withBaseElement(code, "orvane://localhost")).toBe(expected);
  });
});

describe("fileNameFromDisposition", () => {
  it.each([
    ['attachment; filename="page.zip"', "page.zip"],
    ["attachment; filename=page.zip", "page.zip"],
    ['attachment; filename=""', "pictoloom-export.zip"],
    ['attachment; FILENAME="UPPER.zip"', "UPPER.zip"],
    ['attachment; filename="unterminated.zip', "unterminated.zip"],
    ["inline", "pictoloom-export.zip"],
    [null, "pictoloom-export.zip"],
  ])("%s gives %s", (header, name) => {
    expect(fileNameFromDisposition(header)).toBe(name);
  });
});

describe("the shown code", () => {
  const commit = (code: string): Commit => ({
    hash: "h",
    parentHash: null,
    type: "ai_create",
    inputs: null,
    variants: [{ code, history: [], status: "generating", requestStartedAt: 0, agentEvents: [] }],
    selectedVariantIndex: 0,
    isCommitted: false,
    dateCreated: 0,
  });

  it.each([
    [
      "prose before the document is cut",
      'Thinking…\n<html lang="en"><body>a</body></html> trailing',
      '<html lang="en"><body>a</body></html>',
    ],
    [
      "the last copy of a document streamed twice",
      '<HTML lang="en"><body>one</body></html>\n<HTML lang="en"><body>two</b',
      '<HTML lang="en"><body>two</b',
    ],
    ["nothing before the first html tag arrives", "I will build <h1>it</h1>", ""],
    ["an unfinished html tag is not yet a tag", "<html lang=", ""],
  ])("in a streaming video project: %s", (_name, code, expected) => {
    expect(cutToHtmlDocument(code)).toBe(expected);
    expect(shownCode(commit(code), "video", "CODING")).toBe(expected);
  });

  it("is the selected option's code as it stands otherwise, and empty without a head", () => {
    const code = "Intro <html><body>x</body></html>";
    expect(shownCode(commit(code), "video", "CODE_READY")).toBe(code);
    expect(shownCode(commit(code), "image", "CODING")).toBe(code);
    expect(shownCode(undefined, "video", "CODING")).toBe("");
  });
});

describe("the helper's place in the previewed document", () => {
  const place = (code: string) =>
    withHelper(code, "t0k", false).replace(/<script>\(function[\s\S]*?<\/script>/, "@");

  it.each([
    [
      "right after the head start tag",
      "<!DOCTYPE html><html><head><script src=x></script></head>",
      "<!DOCTYPE html><html><head>@<script src=x></script></head>",
    ],
    [
      "after the doctype when a script comes before the head",
      "<!doctype html><script>a()</script><head>",
      "<!doctype html>@<script>a()</script><head>",
    ],
    [
      "after a doctype behind comments",
      "<!-- c -->\n<!DOCTYPE html><body><script>a()</script>",
      "<!-- c -->\n<!DOCTYPE html>@<body><script>a()</script>",
    ],
    ["at the start of a fragment", "<div>x</div><script>a()</script>", "@<div>x</div><script>a()</script>"],
  ])("%s", (_name, code, expected) => {
    expect(place(code)).toBe(expected);
  });

  it("carries no text that would end its script element early", () => {
    const doc = withHelper("<head></head>", "t0k", true);
    const script = doc.slice("<head><script>".length, doc.lastIndexOf("</script>"));
    expect(script).not.toMatch(/<\/script|<!--/i);
    expect(script).toContain('"t0k", true');
  });
});

describe("reports from the helper", () => {
  const facts = {
    html: "<b>x</b>",
    tagName: "b",
    path: ["body", "b"],
    sameMarkupCount: 1,
    sameMarkupPosition: 1,
  };
  it.each([
    [
      "the right token",
      { __plm: 1, token: "T", type: "pick", seq: 1, facts },
      { type: "pick", seq: 1, facts },
    ],
    ["a wrong token", { __plm: 1, token: "X", type: "pick", seq: 1, facts }, null],
    ["no token", { __plm: 1, type: "escape" }, null],
    ["no marker", { token: "T", type: "escape" }, null],
    [
      "facts of the wrong shape",
      { __plm: 1, token: "T", type: "pick", seq: 1, facts: { ...facts, path: [1] } },
      null,
    ],
    ["an unknown type", { __plm: 1, token: "T", type: "navigate" }, null],
    ["not an object", "pick", null],
  ])("with %s", (_name, data, expected) => {
    expect(readReport(data, "T")).toEqual(expected);
  });
});

describe("the CodePen hand-off", () => {
  it.each([
    ["plain code", "<div>x</div>", false],
    ["Ionic code", "<ion-app></ion-app>", true],
  ])("for %s", (_name, code, ionic) => {
    const data = codePenPrefill(code);
    expect(data).toMatchObject({ html: code, editors: "100", layout: "left" });
    expect(data.css_external.split(",").map((u) => new URL(u).pathname)).toEqual([
      "/ajax/libs/font-awesome/5.15.3/css/all.min.css",
      ...(ionic ? ["/npm/@ionic/core/css/ionic.bundle.css"] : []),
    ]);
    expect(data.js_external).toBe(
      ionic
        ? "https://cdn.tailwindcss.com ,https://cdn.jsdelivr.net/npm/@ionic/core/dist/ionic/ionic.esm.js,https://cdn.jsdelivr.net/npm/@ionic/core/dist/ionic/ionic.js"
        : "https://cdn.tailwindcss.com ",
    );
  });
});
