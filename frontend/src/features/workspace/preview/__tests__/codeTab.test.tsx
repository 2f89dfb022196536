import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { EditorView } from "@codemirror/view";
import { expect, it } from "vitest";
import { useAppStore } from "../../stores/appStore";
import { PreviewToolbar } from "../PreviewToolbar";
import { commit, showProject, variant } from "./previewFixture";
import { scaled } from "@/test/timeScale";

// No import of the code view here: its module loads only when the tab wants it.
it("loads the code view when the code tab is first opened, and keeps its editor, typed text and all, afterwards", async () => {
  showProject([commit("a", 1, [variant("<p>one</p>")])], "a");
  render(<PreviewToolbar settings={{ editorTheme: "cobalt" }} onOpenVersions={() => {}} />);
  fireEvent.click(screen.getByRole("tab", { name: /代码/ }));
  expect(screen.getByRole("status", { name: "加载中" })).toBeInTheDocument();

  const host = await screen.findByTestId("code-editor", {}, { timeout: scaled(20_000) });
  // The editor is made in an effect after its host is drawn.
  const made = await waitFor(() => {
    const found = host.querySelector<HTMLElement>(".cm-editor");
    if (!found) throw new Error("no editor yet");
    return found;
  });
  const editor = EditorView.findFromDOM(made)!;
  expect(editor.state.doc.toString()).toBe("<p>one</p>");
  act(() => editor.dispatch({ changes: { from: 0, insert: "typed" } }));
  act(() => useAppStore.setState({ appState: "CODING" }));
  act(() => useAppStore.setState({ appState: "CODE_READY" }));
  expect(screen.getByTestId("code-editor")).toBe(host);
  expect(editor.state.doc.toString()).toBe("typed<p>one</p>");
});
