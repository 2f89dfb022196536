import { scriptElement, streamedDocument } from "../frameWriter";
import { elementFactsSource, type ElementFacts } from "../operations/elementFacts";

/**
 * The script that runs first in every previewed document. The preview frame is sandboxed into an
 * origin of its own, so the page cannot reach into it: this script draws the select-mode outlines
 * itself and reports picks to the page by postMessage. Self-contained on purpose: its source text
 * is what goes into the frame.
 */
function selectHelper(token: string, startOn: boolean, describe: (element: Element) => ElementFacts) {
  const KEY = "__plm";
  const CURSOR_ID = "__plm-select-cursor";
  const HOVER_ID = "__plm-hover-overlay";
  const SELECTION_ID = "__plm-selection-overlay";
  // Taken before any page script runs: a page may shadow `parent` later.
  const up = window.parent;
  const doc = document;
  let on = startOn;
  let hovered: Element | null = null;
  let selected: Element | null = null;
  let picked: Element | null = null;
  let pickSeq = 0;

  const report = (message: Record<string, unknown>) => up.postMessage({ ...message, [KEY]: 1, token }, "*");

  const kinds = {
    hover: {
      id: HOVER_ID,
      pad: 0,
      mark: "",
      style: {
        zIndex: "2147483646",
        border: "1.5px solid rgba(124, 58, 237, 0.95)",
        background: "rgba(139, 92, 246, 0.09)",
        boxShadow: "0 0 0 3px rgba(139, 92, 246, 0.15)",
      },
      label: "rgb(124, 58, 237)",
    },
    selection: {
      id: SELECTION_ID,
      pad: 3,
      mark: "✓ ",
      style: {
        zIndex: "2147483645",
        border: "2.5px solid rgb(109, 40, 217)",
        background: "rgba(124, 58, 237, 0.16)",
        boxShadow: "0 0 0 2px rgba(255, 255, 255, 0.9), 0 2px 12px rgba(109, 40, 217, 0.45)",
      },
      label: "rgb(91, 33, 182)",
    },
  };
  type Kind = keyof typeof kinds;

  function addCursor() {
    const parent = doc.head || doc.documentElement;
    if (!parent || doc.getElementById(CURSOR_ID)) return;
    const style = doc.createElement("style");
    style.id = CURSOR_ID;
    style.textContent = "* { cursor: crosshair !important; }";
    parent.appendChild(style);
  }

  function outline(kind: Kind): HTMLElement {
    const spec = kinds[kind];
    const found = doc.getElementById(spec.id);
    if (found) return found;
    const box = doc.createElement("div");
    box.id = spec.id;
    Object.assign(box.style, {
      position: "fixed",
      top: "0",
      left: "0",
      width: "0",
      height: "0",
      pointerEvents: "none",
      borderRadius: "4px",
      transition: "none",
      animation: "none",
      display: "none",
      ...spec.style,
    });
    const label = doc.createElement("div");
    Object.assign(label.style, {
      position: "absolute",
      left: "-2px",
      padding: "2px 7px",
      color: "#fff",
      font: "600 11px/1.4 ui-monospace, SFMono-Regular, Menlo, monospace",
      borderRadius: "4px",
      whiteSpace: "nowrap",
      boxShadow: "0 1px 4px rgba(0, 0, 0, 0.25)",
      background: spec.label,
    });
    box.appendChild(label);
    doc.documentElement.appendChild(box);
    return box;
  }

  const isOutline = (element: Element) => !!element.closest("#" + HOVER_ID + ", #" + SELECTION_ID);

  function draw(kind: Kind, element: Element | null) {
    if (!element || !element.isConnected || element === doc.documentElement || isOutline(element)) return;
    const spec = kinds[kind];
    const box = outline(kind);
    const rect = element.getBoundingClientRect();
    const top = rect.top - spec.pad;
    Object.assign(box.style, {
      display: "block",
      top: top + "px",
      left: rect.left - spec.pad + "px",
      width: rect.width + 2 * spec.pad + "px",
      height: rect.height + 2 * spec.pad + "px",
    });
    const label = box.firstChild as HTMLElement;
    label.textContent = spec.mark + "<" + element.tagName.toLowerCase() + ">";
    label.style.top = top > 26 ? "-24px" : "3px";
  }

  function hide(kind: Kind) {
    const box = doc.getElementById(kinds[kind].id);
    if (box) box.style.display = "none";
  }

  function leave() {
    on = false;
    hovered = null;
    selected = null;
    picked = null;
    for (const id of [HOVER_ID, SELECTION_ID, CURSOR_ID]) doc.getElementById(id)?.remove();
  }

  const stop = (event: Event) => {
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  const capture = { capture: true };

  const onClick = (event: MouseEvent) => {
    if (!on) return;
    stop(event);
    const target = event.target;
    if (!(target instanceof Element)) return;
    hovered = null;
    hide("hover");
    picked = target;
    pickSeq += 1;
    report({ type: "pick", seq: pickSeq, facts: describe(target) });
  };
  const onPress = (event: Event) => on && stop(event);
  const onOver = (event: MouseEvent) => {
    if (!on) return;
    const target = event.target as Element | null;
    if (!target || typeof target.getBoundingClientRect !== "function") return;
    if (selected && selected.contains(target)) {
      hovered = null;
      hide("hover");
      return;
    }
    hovered = target;
    draw("hover", target);
  };
  const onOut = (event: MouseEvent) => {
    if (!on || event.relatedTarget) return;
    hovered = null;
    hide("hover");
  };
  const redraw = () => {
    if (!on) return;
    if (hovered && hovered.isConnected) draw("hover", hovered);
    if (selected && selected.isConnected) draw("selection", selected);
  };
  const onKey = (event: KeyboardEvent) => {
    if (!on || event.key !== "Escape") return;
    stop(event);
    leave();
    report({ type: "escape" });
  };
  // In-page anchors neither scroll nor navigate the preview, in select mode or not.
  const onAnchor = (event: MouseEvent) => {
    const target = event.target;
    const link = target instanceof Element ? target.closest("a") : null;
    if (link && (link.getAttribute("href") ?? "").startsWith("#")) event.preventDefault();
  };

  const onCommand = (event: MessageEvent) => {
    const data = event.data;
    if (event.source !== up || !data || data[KEY] !== 1) return;
    if (data.type === "mode") {
      if (data.on) {
        on = true;
        addCursor();
      } else {
        leave();
      }
    } else if (data.type === "selection") {
      if (data.seq !== null && data.seq === pickSeq && picked && on) {
        selected = picked;
        draw("selection", selected);
      } else {
        selected = null;
        hide("selection");
      }
    }
  };

  // The same handlers again are no second registration, so this can run after every write into
  // a streamed document, whose opening took them all away.
  function listen() {
    window.addEventListener("click", onClick, capture);
    for (const type of ["pointerdown", "mousedown", "mouseup", "submit"]) {
      window.addEventListener(type, onPress, capture);
    }
    window.addEventListener("mouseover", onOver, capture);
    window.addEventListener("mouseout", onOut, capture);
    window.addEventListener("scroll", redraw, capture);
    window.addEventListener("resize", redraw);
    window.addEventListener("keydown", onKey, capture);
    doc.addEventListener("click", onAnchor);
    window.addEventListener("message", onCommand);
    if (on) addCursor();
  }

  listen();
  report({ type: "ready" });
  return listen;
}

function helperCall(token: string, selectOn: boolean): string {
  return `(${selectHelper.toString()})(${JSON.stringify(token)}, ${selectOn}, ${elementFactsSource()})`;
}

/** The helper as script text for one document, bound to its token and the select mode at load. */
export function helperScript(token: string, selectOn: boolean): string {
  return scriptElement(helperCall(token, selectOn) + ";");
}

/** A streamed preview document: the writer, with the helper set up before anything is written. */
export function streamedPreviewDocument(token: string, selectOn: boolean): string {
  return streamedDocument(token, helperCall(token, selectOn));
}

const LEADING_DOCTYPE = /^\s*(?:<!--[\s\S]*?-->\s*)*<!doctype[^>]*>/i;
const HEAD_START = /<head(?:\s[^>]*)?>/i;

/**
 * The code with the helper put where it runs before any of the page's own scripts: right after the
 * head start tag when no script comes before it, else right after the doctype (so the page keeps
 * its standards mode), else at the very start.
 */
export function withHelper(code: string, token: string, selectOn: boolean): string {
  const script = helperScript(token, selectOn);
  const head = HEAD_START.exec(code);
  if (head && !/<script/i.test(code.slice(0, head.index))) {
    const at = head.index + head[0].length;
    return code.slice(0, at) + script + code.slice(at);
  }
  const doctype = LEADING_DOCTYPE.exec(code);
  const at = doctype ? doctype[0].length : 0;
  return code.slice(0, at) + script + code.slice(at);
}

/** A fresh random token for one loaded document. */
export function newDocumentToken(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}
