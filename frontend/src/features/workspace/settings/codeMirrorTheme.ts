import { Prec, type Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { cobalt, espresso } from "thememirror";
import { isEspresso } from "./editorTheme";

// The themes' line numbers are a little too faint to read (4.0:1 and 3.2:1): the nearest alpha of
// the same colour that reaches 4.5:1 on each background.
const COBALT_LINE_NUMBERS = Prec.highest(EditorView.theme({ ".cm-gutters": { color: "#FFFFFF80" } }));
const ESPRESSO_LINE_NUMBERS = Prec.highest(EditorView.theme({ ".cm-gutters": { color: "#0000008A" } }));

/** The code editor's theme for the stored `editorTheme`; kept apart so the settings page loads no editor. */
export function editorThemeExtension(editorTheme: unknown): Extension {
  return isEspresso(editorTheme) ? [espresso, ESPRESSO_LINE_NUMBERS] : [cobalt, COBALT_LINE_NUMBERS];
}
