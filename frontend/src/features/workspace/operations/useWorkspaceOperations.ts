import { useLayoutEffect, useMemo, useRef } from "react";
import {
  createWorkspaceOperations,
  type WorkspaceOperationDeps,
  type WorkspaceOperations,
} from "./workspaceOperations";

/**
 * The operations for the generator page. They read the dependencies through a ref, so they keep
 * their identity across renders and always see the page's current settings and catalogue.
 */
export function useWorkspaceOperations(deps: WorkspaceOperationDeps): WorkspaceOperations {
  const ref = useRef(deps);
  useLayoutEffect(() => {
    ref.current = deps;
  });
  return useMemo(
    () =>
      createWorkspaceOperations({
        getContext: () => ref.current.getContext(),
        setSettings: (next) => ref.current.setSettings(next),
        isSelectionAttached: (element) => ref.current.isSelectionAttached(element),
        confirm: (message) => (ref.current.confirm ? ref.current.confirm(message) : window.confirm(message)),
      }),
    [],
  );
}
