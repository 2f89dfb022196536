import { REFRESH_EVENT } from "../frameDocument";

/**
 * Reloads every frame of the page that shows a non-empty inline document. The preview frame
 * reloads itself (a new document gets a new id and token); any other frame has its document
 * emptied and set back.
 */
export function refreshPreviews(root: ParentNode = document): void {
  for (const frame of Array.from(root.querySelectorAll("iframe"))) {
    const doc = frame.getAttribute("srcdoc");
    if (!doc) continue;
    const event = new Event(REFRESH_EVENT, { cancelable: true });
    if (!frame.dispatchEvent(event)) continue;
    frame.srcdoc = "";
    frame.srcdoc = doc;
  }
}
