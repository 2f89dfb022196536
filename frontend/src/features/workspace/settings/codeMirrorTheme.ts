import type { Extension } from "@codemirror/state";
import { cobalt, espresso } from "thememirror";
import { isEspresso } from "./editorTheme";

/** The code editor's theme for the stored `editorTheme`; kept apart so the settings page loads no editor. */
export function editorThemeExtension(editorTheme: unknown): Extension {
  return isEspresso(editorTheme) ? espresso : cobalt;
}
