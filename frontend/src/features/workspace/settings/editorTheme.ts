import { EditorTheme } from "./vocabulary";

/** "espresso" is the light theme; every other stored value falls back to the dark Cobalt. */
export function isEspresso(editorTheme: unknown): boolean {
  return editorTheme === EditorTheme.ESPRESSO;
}
