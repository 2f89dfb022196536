import type { SelectedElement } from "../types";

/** Element edit limits, in UTF-16 code units, entries and classes. */
export const SELECTED_HTML_MAX_CHARS = 12_000;
export const LOCATION_MAX_DEPTH = 6;
export const LOCATION_MAX_CLASSES = 3;

export const TRUNCATION_MARK = "<!-- truncated; locate the element in the current code -->";

const ELEMENT_INTRO = "Apply the change to this specific element that the user selected in the preview:";

const SNIPPET_CAVEAT =
  "This snippet is the element's outerHTML captured from the rendered page, so it can differ from the source code (for example JSX uses className, Vue templates use directives and interpolations, and frameworks like Ionic or Bootstrap may inject classes or attributes at runtime). Find the code that produces this element and apply the change there, leaving unrelated code untouched.";

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;
const isLowSurrogate = (code: number) => code >= 0xdc00 && code <= 0xdfff;

/** The markup cut to the limit, never through the middle of a surrogate pair. */
export function truncateSelectedHtml(markup: string): string {
  if (markup.length <= SELECTED_HTML_MAX_CHARS) return markup;
  let end = SELECTED_HTML_MAX_CHARS;
  if (isHighSurrogate(markup.charCodeAt(end - 1)) && isLowSurrogate(markup.charCodeAt(end))) end -= 1;
  return `${markup.slice(0, end)}\n${TRUNCATION_MARK}`;
}

/** The text sent for an edit aimed at one element of the preview. */
export function buildElementEditPrompt(
  instruction: string,
  markup: string,
  location?: string | null,
): string {
  const lines = [instruction, "", ELEMENT_INTRO, "", "```html", truncateSelectedHtml(markup), "```"];
  if (location) lines.push("", location);
  lines.push("", SNIPPET_CAVEAT);
  return lines.join("\n");
}

/** One or two lines telling the backend where the element is, and which copy when its markup repeats. */
export function describeElementLocation(
  element: Pick<SelectedElement, "path" | "sameMarkupCount" | "sameMarkupPosition">,
): string {
  const first = `Element location: ${element.path.join(" > ")}`;
  const count = element.sameMarkupCount;
  if (count <= 1) return first;
  const second =
    `${count} elements on the page share this exact markup; the user selected number ` +
    `${element.sameMarkupPosition} of ${count} in document order. Edit only that one and leave the other copies exactly as they are. ` +
    "Because the markup repeats, do not locate the element by its own markup alone — anchor the edit with unique surrounding context (its parent element or a distinguishing ancestor class from the location path above), or scope a style change through that ancestor. Any search/replace whose search text matches more than one place will hit the wrong copy.";
  return `${first}\n${second}`;
}
