import { useCallback, useEffect, useLayoutEffect, useRef, type RefObject } from "react";
import { newId } from "@/shared/lib/id";
import { dropFrameLoads, loadFrameDocument } from "../frameLoads";
import { useAppStore } from "../stores/appStore";
import type { SelectedElement } from "../types";
import { commandMessage, isStaleReady, readReport, type HelperCommand } from "./helperProtocol";
import { usePreviewDocumentStore } from "./previewDocument";
import { REFRESH_EVENT } from "./refreshPreviews";
import { newDocumentToken, withHelper } from "./selectHelper";

interface LoadedDocument {
  code: string;
  token: string;
  documentId: string;
}

/**
 * Puts `code` into the sandboxed frame (only when it differs from what the frame shows) and talks
 * to the helper script in it. A report is taken only from the frame's own window and only with the
 * token of the document loaded last: the origin of a sandboxed frame reads "null" for every sender.
 */
export function usePreviewDocument(frameRef: RefObject<HTMLIFrameElement | null>, code: string): void {
  const loaded = useRef<LoadedDocument | null>(null);
  const earlierTokens = useRef(new Set<string>());
  const lastPick = useRef<{ seq: number; element: SelectedElement } | null>(null);

  const send = useCallback(
    (command: HelperCommand) => frameRef.current?.contentWindow?.postMessage(commandMessage(command), "*"),
    [frameRef],
  );

  const load = useCallback(
    (next: string) => {
      const frame = frameRef.current;
      if (!frame) return;
      const doc: LoadedDocument = { code: next, token: newDocumentToken(), documentId: newId() };
      if (loaded.current) earlierTokens.current.add(loaded.current.token);
      loaded.current = doc;
      lastPick.current = null;
      usePreviewDocumentStore.setState({ documentId: doc.documentId });
      // A fresh frame with nothing to show stays blank: a document set while an empty one is still
      // loading can be dropped by the browser.
      if (next === "" && !frame.hasAttribute("srcdoc")) return;
      const selectOn = useAppStore.getState().inSelectAndEditMode;
      const text = next === "" ? "" : withHelper(next, doc.token, selectOn);
      loadFrameDocument(frame, "preview", () => (frame.srcdoc = text), text === "");
    },
    [frameRef],
  );

  useLayoutEffect(() => {
    if (loaded.current?.code !== code) load(code);
  }, [code, load]);

  useEffect(() => {
    const frame = frameRef.current;
    if (!frame) return;
    if (loaded.current) usePreviewDocumentStore.setState({ documentId: loaded.current.documentId });

    const onRefresh = (event: Event) => {
      event.preventDefault();
      if (loaded.current) load(loaded.current.code);
    };
    const onMessage = (event: MessageEvent) => {
      const doc = loaded.current;
      if (!doc || event.source === null || event.source !== frame.contentWindow) return;
      const report = readReport(event.data, doc.token);
      if (!report) {
        // An older document came up after a newer one was set: the browser dropped the newer one.
        if (isStaleReady(event.data, earlierTokens.current)) {
          const text = withHelper(doc.code, doc.token, useAppStore.getState().inSelectAndEditMode);
          loadFrameDocument(frame, "preview", () => (frame.srcdoc = text));
        }
        return;
      }
      const app = useAppStore.getState();
      if (report.type === "ready") {
        send({ type: "mode", on: app.inSelectAndEditMode });
      } else if (report.type === "escape") {
        if (app.inSelectAndEditMode) app.disableInSelectAndEditMode();
      } else if (app.inSelectAndEditMode) {
        const element: SelectedElement = { ...report.facts, documentId: doc.documentId };
        lastPick.current = { seq: report.seq, element };
        app.setSelectedElement(element);
      }
    };
    const unsubscribe = useAppStore.subscribe((state, previous) => {
      if (state.inSelectAndEditMode !== previous.inSelectAndEditMode) {
        send({ type: "mode", on: state.inSelectAndEditMode });
      }
      if (state.selectedElement !== previous.selectedElement) {
        const pick = lastPick.current;
        const attached =
          pick !== null &&
          state.selectedElement === pick.element &&
          pick.element.documentId === loaded.current?.documentId;
        send({ type: "selection", seq: attached ? pick.seq : null });
      }
    });
    frame.addEventListener(REFRESH_EVENT, onRefresh);
    window.addEventListener("message", onMessage);
    return () => {
      frame.removeEventListener(REFRESH_EVENT, onRefresh);
      window.removeEventListener("message", onMessage);
      unsubscribe();
      dropFrameLoads(frame);
      const mine = loaded.current?.documentId;
      if (mine && usePreviewDocumentStore.getState().documentId === mine) {
        usePreviewDocumentStore.setState({ documentId: null });
      }
    };
  }, [frameRef, load, send]);
}
