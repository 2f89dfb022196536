import {
  CODEPEN_PREFILL_URL,
  FONT_AWESOME_CSS,
  IONIC_CSS,
  IONIC_ESM_JS,
  IONIC_JS,
  TAILWIND_PLAY_URL,
} from "./constants";
import { insideShell, openInUsersBrowser } from "./usersBrowser";

export interface CodePenPrefill {
  html: string;
  editors: "100";
  layout: "left";
  css_external: string;
  js_external: string;
}

export function codePenPrefill(code: string): CodePenPrefill {
  const ionic = code.includes("<ion-");
  return {
    html: code,
    editors: "100",
    layout: "left",
    css_external: FONT_AWESOME_CSS + (ionic ? `,${IONIC_CSS}` : ""),
    js_external: `${TAILWIND_PLAY_URL} ` + (ionic ? `,${IONIC_ESM_JS},${IONIC_JS}` : ""),
  };
}

/**
 * Posts the code to CodePen's prefill form in a new window; inside the shell, the user's browser
 * posts the same form from a page the shell writes.
 */
export function openInCodePen(code: string): void {
  const data = JSON.stringify(codePenPrefill(code));
  if (insideShell()) {
    openInUsersBrowser("codepen", data);
    return;
  }
  const form = document.createElement("form");
  form.method = "POST";
  form.target = "_blank";
  form.action = CODEPEN_PREFILL_URL;
  const input = document.createElement("input");
  input.type = "hidden";
  input.name = "data";
  input.value = data;
  form.appendChild(input);
  document.body.appendChild(form);
  form.submit();
}
