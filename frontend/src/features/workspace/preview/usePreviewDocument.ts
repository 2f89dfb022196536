import { useCallback, useEffect, useLayoutEffect, useRef, type RefObject } from "react";
import { newId } from "@/shared/lib/id";
import { FrameDocument } from "../frameDocument";
import { useAppStore } from "../stores/appStore";
import type { SelectedElement } from "../types";
import { commandMessage, type HelperCommand } from "./helperProtocol";
import { usePreviewDocumentStore } from "./previewDocument";
import { streamedPreviewDocument, withHelper } from "./selectHelper";

/**
 * Puts `code` into the sandboxed frame (only when it differs from what the frame shows; while it is
 * `growing`, as writes into one streamed document) and talks to the helper script in it.
 */
export function usePreviewDocument(
  frameRef: RefObject<HTMLIFrameElement | null>,
  code: string,
  growing = false,
): void {
  const frameDoc = useRef<{ frame: HTMLIFrameElement; doc: FrameDocument } | null>(null);
  const documentId = useRef<string | null>(null);
  const lastPick = useRef<{ seq: number; element: SelectedElement } | null>(null);

  const send = useCallback(
    (command: HelperCommand) => frameRef.current?.contentWindow?.postMessage(commandMessage(command), "*"),
    [frameRef],
  );

  const documentOf = useCallback((): FrameDocument | null => {
    const frame = frameRef.current;
    if (!frame) return null;
    if (frameDoc.current?.frame !== frame) {
      const selectOn = () => useAppStore.getState().inSelectAndEditMode;
      const pages = {
        whole: (text: string, token: string) => withHelper(text, token, selectOn()),
        streamed: (token: string) => streamedPreviewDocument(token, selectOn()),
      };
      // A new document is a new page to pick from: the last pick no longer points into it.
      const loaded = () => {
        documentId.current = newId();
        lastPick.current = null;
        usePreviewDocumentStore.setState({ documentId: documentId.current });
      };
      frameDoc.current = { frame, doc: new FrameDocument(frame, "preview", pages, loaded) };
    }
    return frameDoc.current.doc;
  }, [frameRef]);

  useLayoutEffect(() => {
    documentOf()?.show(code, growing);
  }, [code, growing, documentOf]);

  useEffect(() => {
    const doc = documentOf();
    if (!doc) return;
    if (documentId.current) usePreviewDocumentStore.setState({ documentId: documentId.current });

    const stop = doc.listen((report) => {
      const app = useAppStore.getState();
      if (report.type === "ready") {
        send({ type: "mode", on: app.inSelectAndEditMode });
      } else if (report.type === "escape") {
        if (app.inSelectAndEditMode) app.disableInSelectAndEditMode();
      } else if (report.type === "pick" && app.inSelectAndEditMode && documentId.current) {
        const element: SelectedElement = { ...report.facts, documentId: documentId.current };
        lastPick.current = { seq: report.seq, element };
        app.setSelectedElement(element);
      }
    });
    const unsubscribe = useAppStore.subscribe((state, previous) => {
      if (state.inSelectAndEditMode !== previous.inSelectAndEditMode) {
        send({ type: "mode", on: state.inSelectAndEditMode });
      }
      if (state.selectedElement !== previous.selectedElement) {
        const pick = lastPick.current;
        const attached =
          pick !== null &&
          state.selectedElement === pick.element &&
          pick.element.documentId === documentId.current;
        send({ type: "selection", seq: attached ? pick.seq : null });
      }
    });
    return () => {
      stop();
      unsubscribe();
      const mine = documentId.current;
      if (mine && usePreviewDocumentStore.getState().documentId === mine) {
        usePreviewDocumentStore.setState({ documentId: null });
      }
    };
  }, [documentOf, send]);
}
