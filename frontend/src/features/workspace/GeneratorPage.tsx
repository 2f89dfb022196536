import { Suspense, useState } from "react";
import { useNavigate } from "react-router-dom";
import { lazyNamed } from "@/shared/lib/lazyNamed";
import { DesignSystemDialog } from "./designSystems/DesignSystemDialog";
import type { DesignSystemSelectProps } from "./designSystems/DesignSystemSelect";
import { StartScreen } from "./input/StartScreen";
import { useWorkspaceOperations } from "./operations/useWorkspaceOperations";
import { ConsentDialog } from "./page/ConsentDialog";
import { paneLayout, type WorkspacePane } from "./page/paneLayout";
import { TopBar } from "./page/TopBar";
import { useEscapeLeavesSelectMode } from "./page/useEscapeLeavesSelectMode";
import { useGeneratorSettings } from "./page/useGeneratorSettings";
import { useGeneratorTitle } from "./page/useGeneratorTitle";
import { useViewportWidth } from "./page/useViewportWidth";
import { isSelectionAttached } from "./preview/previewDocument";
import { cancelCodeGeneration, resetProject } from "./session/generation";
import { useAppStore } from "./stores/appStore";

// The start screen is what a visit opens on; the rest is fetched the first time it shows.
const SettingsPanel = lazyNamed(() => import("./settings/SettingsPanel"), "SettingsPanel");
const UpdatePanel = lazyNamed(() => import("./page/UpdatePanel"), "UpdatePanel");
const VersionHistory = lazyNamed(() => import("./page/VersionHistory"), "VersionHistory");
const PreviewToolbar = lazyNamed(() => import("./preview/PreviewToolbar"), "PreviewToolbar");

/** The generator: start screen, then the edit panel or versions beside the preview. */
export default function GeneratorPage() {
  const {
    settings,
    setSettings,
    appTheme,
    setAppTheme,
    catalog,
    designSystemActions: ds,
  } = useGeneratorSettings();
  const [isHistoryOpen, setHistoryOpen] = useState(false);
  const [isSettingsOpen, setSettingsOpen] = useState(false);
  const [pane, setPane] = useState<WorkspacePane>("preview");
  const appState = useAppStore((s) => s.appState);
  const width = useViewportWidth();
  const navigate = useNavigate();
  useGeneratorTitle();
  useEscapeLeavesSelectMode();

  const operations = useWorkspaceOperations({
    getContext: () => ({ settings, designSystems: catalog.designSystems }),
    setSettings,
    isSelectionAttached,
  });

  const layout = paneLayout({ appState, isSettingsOpen, isHistoryOpen, pane, width });
  const working = appState === "CODING" || appState === "CODE_READY";
  const wide = !layout.showPaneSwitch;

  const showPreviewPane = () => {
    setHistoryOpen(false);
    setSettingsOpen(false);
    setPane("preview");
  };
  const openVersions = () => {
    setHistoryOpen(true);
    setSettingsOpen(false);
    setPane("chat");
  };
  const designSystem: DesignSystemSelectProps = {
    designSystems: catalog.designSystems,
    selectedDesignSystemId: settings.selectedDesignSystemId ?? null,
    setSelectedDesignSystemId: ds.setSelectedDesignSystemId,
    onAddNew: () => void ds.addNewDesignSystem(),
    onManage: () => ds.openDesignSystemManager(),
    onOpen: catalog.ensureLoaded,
  };

  const side =
    layout.side === "versions" ? (
      <VersionHistory onClose={() => setHistoryOpen(false)} />
    ) : layout.side === "edit" ? (
      <UpdatePanel
        doUpdate={operations.doUpdate}
        regenerate={operations.regenerate}
        cancelCodeGeneration={cancelCodeGeneration}
        onOpenVersions={openVersions}
        designSystem={designSystem}
      />
    ) : null;

  const main =
    layout.main === "settings" ? (
      <SettingsPanel
        settings={settings}
        setSettings={setSettings}
        appTheme={appTheme}
        setAppTheme={setAppTheme}
      />
    ) : layout.main === "start" ? (
      <StartScreen
        doCreate={operations.doCreate}
        doCreateFromText={operations.doCreateFromText}
        importFromCode={operations.importFromCode}
        settings={settings}
        setSettings={setSettings}
        designSystems={catalog.designSystems}
        onAddNewDesignSystem={designSystem.onAddNew}
        onManageDesignSystems={designSystem.onManage}
        onOpenDesignSystems={catalog.ensureLoaded}
      />
    ) : layout.main === "preview" ? (
      <PreviewToolbar settings={settings} onOpenVersions={openVersions} />
    ) : null;

  return (
    <div
      data-testid="generator-page"
      data-app-state={appState}
      className={`bg-white text-zinc-800 dark:bg-zinc-950 dark:text-zinc-100 ${
        wide ? "min-h-screen" : "flex h-screen flex-col"
      }`}
    >
      <TopBar
        isHistoryOpen={isHistoryOpen}
        isEditorOpen={!isHistoryOpen && !isSettingsOpen}
        isSettingsOpen={isSettingsOpen}
        showHistory={working}
        showEditor={working}
        onToggleHistory={() => {
          setHistoryOpen((open) => !open);
          setSettingsOpen(false);
          setPane("chat");
        }}
        onToggleEditor={showPreviewPane}
        onLogoClick={() => {
          showPreviewPane();
          navigate("/");
        }}
        onNewProject={() => {
          resetProject();
          showPreviewPane();
        }}
        onOpenSettings={() => {
          setSettingsOpen(true);
          setHistoryOpen(false);
        }}
      />
      {layout.showPaneSwitch && (
        <div
          className="flex shrink-0 gap-1 border-b border-zinc-200 bg-zinc-100 p-1 dark:border-zinc-800 dark:bg-zinc-900"
          role="group"
          aria-label="窗格"
        >
          {(["preview", "chat"] as const).map((name) => (
            <button
              key={name}
              type="button"
              aria-pressed={pane === name}
              onClick={name === "preview" ? showPreviewPane : () => setPane("chat")}
              className={`flex-1 rounded-md py-1 text-sm ${pane === name ? "bg-white shadow dark:bg-zinc-700" : "text-zinc-500"}`}
            >
              {name === "preview" ? "Preview" : "Chat"}
            </button>
          ))}
        </div>
      )}
      {side && (
        <aside
          data-testid="side-column"
          hidden={layout.sideHidden}
          className={
            wide
              ? "fixed bottom-0 left-0 top-12 z-20 w-96 border-r border-zinc-200 bg-white dark:border-zinc-800 dark:bg-zinc-950"
              : "min-h-0 flex-1"
          }
        >
          <Suspense fallback={<div className="h-full" />}>{side}</Suspense>
        </aside>
      )}
      {main && (
        <main
          data-testid="main-area"
          hidden={layout.mainHidden}
          className={
            wide
              ? `${side ? "pl-96" : ""} ${working && !isSettingsOpen ? "h-[calc(100vh-3rem)]" : ""}`
              : "min-h-0 flex-1"
          }
        >
          <Suspense fallback={<div className="h-full" />}>{main}</Suspense>
        </main>
      )}
      <ConsentDialog
        open={settings.isTermOfServiceAccepted !== true}
        onOpenChange={(open) => {
          if (!open) setSettings((old) => ({ ...old, isTermOfServiceAccepted: true }));
        }}
      />
      <DesignSystemDialog {...ds.dialogProps} />
    </div>
  );
}
