import { initialAppState, useAppStore } from "../stores/appStore";
import { initialProjectState, useProjectStore } from "../stores/projectStore";
import { resetSessionsForTests } from "../session/generation";
import { MockWebSocket } from "./MockWebSocket";

/** A fresh workspace for each test: empty stores, no sessions, and the scripted socket in place. */
export function resetWorkspaceForTests(): void {
  MockWebSocket.install();
  useProjectStore.setState(initialProjectState);
  useAppStore.setState(initialAppState);
  resetSessionsForTests();
}
