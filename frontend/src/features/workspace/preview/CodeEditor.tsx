import { useEffect, useRef } from "react";
import { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
import { html } from "@codemirror/lang-html";
import { bracketMatching } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { EditorView, keymap, lineNumbers } from "@codemirror/view";
import { editorThemeExtension } from "../settings/codeMirrorTheme";

export interface CodeEditorProps {
  code: string;
  editorTheme: unknown;
  onCodeChange: (code: string) => void;
}

/** A CodeMirror editor, made once; the theme is the one named when it is made. */
export function CodeEditor({ code, editorTheme, onCodeChange }: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const report = useRef(onCodeChange);
  useEffect(() => {
    report.current = onCodeChange;
  });
  const initial = useRef({ code, editorTheme });

  useEffect(() => {
    if (!host.current) return;
    const editor = new EditorView({
      parent: host.current,
      state: EditorState.create({
        doc: initial.current.code,
        extensions: [
          history(),
          keymap.of([...defaultKeymap, ...historyKeymap, indentWithTab]),
          lineNumbers(),
          bracketMatching(),
          html({ autoCloseTags: true }),
          EditorView.lineWrapping,
          // The editable content is a bare element to assistive technology without a name.
          EditorView.contentAttributes.of({ "aria-label": "代码" }),
          editorThemeExtension(initial.current.editorTheme),
          EditorView.updateListener.of((update) => {
            if (update.docChanged) report.current(update.state.doc.toString());
          }),
        ],
      }),
    });
    view.current = editor;
    return () => {
      editor.destroy();
      view.current = null;
    };
  }, []);

  useEffect(() => {
    const editor = view.current;
    if (!editor || editor.state.doc.toString() === code) return;
    editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: code } });
  }, [code]);

  return <div ref={host} data-testid="code-editor" className="min-h-full" />;
}
