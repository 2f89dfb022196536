import { describe, expect, it } from "vitest";
import { elementFacts, elementFactsSource, LOCATION_LIMITS } from "./elementFacts";
import {
  buildElementEditPrompt,
  describeElementLocation,
  LOCATION_MAX_CLASSES,
  LOCATION_MAX_DEPTH,
  SELECTED_HTML_MAX_CHARS,
  TRUNCATION_MARK,
} from "./elementPrompt";

const CAVEAT =
  "This snippet is the element's outerHTML captured from the rendered page, so it can differ from the source code (for example JSX uses className, Vue templates use directives and interpolations, and frameworks like Ionic or Bootstrap may inject classes or attributes at runtime). Find the code that produces this element and apply the change there, leaving unrelated code untouched.";

function documentOf(body: string): Document {
  return new DOMParser().parseFromString(
    `<!doctype html><html><head></head><body>${body}</body></html>`,
    "text/html",
  );
}

describe("buildElementEditPrompt", () => {
  it("frames the markup, the location and the caveat line by line", () => {
    const prompt = buildElementEditPrompt(
      "Make it red",
      '<button class="btn">Buy</button>',
      "Element location: body > main > button.btn",
    );
    expect(prompt).toBe(
      [
        "Make it red",
        "",
        "Apply the change to this specific element that the user selected in the preview:",
        "",
        "```html",
        '<button class="btn">Buy</button>',
        "```",
        "",
        "Element location: body > main > button.btn",
        "",
        CAVEAT,
      ].join("\n"),
    );
  });

  it("leaves the location block out when the element is no longer attached", () => {
    const prompt = buildElementEditPrompt("  keep my spaces ", "<p>x</p>", null);
    expect(prompt.split("\n")).toEqual([
      "  keep my spaces ",
      "",
      "Apply the change to this specific element that the user selected in the preview:",
      "",
      "```html",
      "<p>x</p>",
      "```",
      "",
      CAVEAT,
    ]);
  });

  it.each([
    [
      "exactly at the limit: unchanged",
      "a".repeat(SELECTED_HTML_MAX_CHARS),
      "a".repeat(SELECTED_HTML_MAX_CHARS),
    ],
    [
      "one unit over: cut with the mark",
      "a".repeat(SELECTED_HTML_MAX_CHARS) + "b",
      `${"a".repeat(SELECTED_HTML_MAX_CHARS)}\n${TRUNCATION_MARK}`,
    ],
    [
      "a pair across the cut: kept whole outside",
      "a".repeat(SELECTED_HTML_MAX_CHARS - 1) + "😀" + "tail",
      `${"a".repeat(SELECTED_HTML_MAX_CHARS - 1)}\n${TRUNCATION_MARK}`,
    ],
    [
      "a pair ending at the limit: kept",
      "a".repeat(SELECTED_HTML_MAX_CHARS - 2) + "😀" + "tail",
      `${"a".repeat(SELECTED_HTML_MAX_CHARS - 2)}😀\n${TRUNCATION_MARK}`,
    ],
  ])("markup %s", (_, markup, expected) => {
    const block = buildElementEditPrompt("x", markup).split("```html\n")[1].split("\n```")[0];
    expect(block).toBe(expected);
    expect(block).not.toMatch(/[\ud800-\udbff](?![\udc00-\udfff])/);
  });
});

describe("describeElementLocation", () => {
  it("gives the path alone when the markup is unique", () => {
    expect(
      describeElementLocation({
        path: ["body", "main.page", "h1"],
        sameMarkupCount: 1,
        sameMarkupPosition: 1,
      }),
    ).toBe("Element location: body > main.page > h1");
  });

  it("says which of three identical buttons was picked", () => {
    const doc = documentOf(
      '<div class="row  cta   wide x-extra"><button class="b">Go</button><button class="b">Go</button><button class="b">Go</button></div>',
    );
    const second = doc.querySelectorAll("button")[1];
    const facts = elementFacts(second, LOCATION_LIMITS);
    expect(facts).toMatchObject({ tagName: "button", sameMarkupCount: 3, sameMarkupPosition: 2 });
    expect(describeElementLocation(facts)).toBe(
      "Element location: body > div.row.cta.wide > button.b\n" +
        "3 elements on the page share this exact markup; the user selected number 2 of 3 in document order. " +
        "Edit only that one and leave the other copies exactly as they are. Because the markup repeats, do not locate the element by its own markup alone — anchor the edit with unique surrounding context (its parent element or a distinguishing ancestor class from the location path above), or scope a style change through that ancestor. Any search/replace whose search text matches more than one place will hit the wrong copy.",
    );
  });

  it("keeps the six innermost entries of a deep element, the element last", () => {
    const doc = documentOf(
      "<s1><s2><s3><s4><s5><s6><s7><em class='deep'>x</em></s7></s6></s5></s4></s3></s2></s1>",
    );
    const facts = elementFacts(doc.querySelector("em")!, LOCATION_LIMITS);
    expect(facts.path).toEqual(["s3", "s4", "s5", "s6", "s7", "em.deep"]);
    expect(facts.sameMarkupCount).toBe(1);
  });

  it("carries the prompt's limits into the source text a previewed document runs", () => {
    const doc = documentOf(
      "<s1><s2><s3><s4><s5><s6><s7><em class='a b c d'>x</em></s7></s6></s5></s4></s3></s2></s1>",
    );
    const run = new Function("element", `return (${elementFactsSource()})(element);`);
    const facts = run(doc.querySelector("em")) as ReturnType<typeof elementFacts>;
    expect(facts.path).toHaveLength(LOCATION_MAX_DEPTH);
    expect(facts.path.at(-1)!.split(".")).toHaveLength(1 + LOCATION_MAX_CLASSES);
  });

  it("counts only elements with the same tag and exactly the same markup", () => {
    const doc = documentOf('<p class="a">x</p><p class="a">x </p><div class="a">x</div>');
    expect(elementFacts(doc.querySelector("p")!, LOCATION_LIMITS)).toMatchObject({
      sameMarkupCount: 1,
      sameMarkupPosition: 1,
    });
  });
});
