import { useState } from "react";
import { useWorkspaceOperations } from "./operations/useWorkspaceOperations";
import { cancelCodeGeneration } from "./session/generation";
import { DesignSystemDialog } from "./designSystems/DesignSystemDialog";
import { StartScreen } from "./input/StartScreen";
import { useGeneratorSettings } from "./page/useGeneratorSettings";
import { useAppStore } from "./stores/appStore";
import { useHeadVariant, useHeadVariantCount } from "./stores/headSelectors";

/**
 * The generator's working surface for now: the start screen while nothing is made yet; later the
 * bare controls (describe, generate, cancel) and the streamed options.
 */
export default function GeneratorPage() {
  const { settings, setSettings, catalog, designSystemActions: ds } = useGeneratorSettings();
  const [description, setDescription] = useState("");
  const appState = useAppStore((s) => s.appState);
  const optionCount = useHeadVariantCount();

  const operations = useWorkspaceOperations({
    getContext: () => ({ settings, designSystems: catalog.designSystems }),
    setSettings,
    isSelectionAttached: () => false,
  });

  return (
    <main className="mx-auto flex max-w-5xl flex-col gap-4 p-6 text-zinc-800 dark:text-zinc-100">
      <h1 className="text-xl font-semibold">Pictoloom</h1>
      {appState === "INITIAL" && (
        <StartScreen
          doCreate={operations.doCreate}
          doCreateFromText={operations.doCreateFromText}
          importFromCode={operations.importFromCode}
          settings={settings}
          setSettings={setSettings}
          designSystems={catalog.designSystems}
          onAddNewDesignSystem={() => void ds.addNewDesignSystem()}
          onManageDesignSystems={() => ds.openDesignSystemManager()}
          onOpenDesignSystems={catalog.ensureLoaded}
        />
      )}
      {appState !== "INITIAL" && (
        <label className="flex flex-col gap-1 text-sm">
          描述
          <textarea
            className="min-h-24 rounded border border-zinc-300 p-2 dark:border-zinc-700 dark:bg-zinc-900"
            value={description}
            onChange={(e) => setDescription(e.target.value)}
          />
        </label>
      )}
      <DesignSystemDialog {...ds.dialogProps} />
      <div className="flex items-center gap-3">
        {appState !== "INITIAL" && (
          <button
            type="button"
            className="rounded bg-violet-600 px-4 py-1.5 text-white disabled:opacity-50"
            disabled={description.trim() === ""}
            onClick={() => operations.doCreateFromText({ text: description })}
          >
            生成
          </button>
        )}
        <button
          type="button"
          className="rounded border border-zinc-300 px-4 py-1.5 disabled:opacity-50 dark:border-zinc-700"
          disabled={appState !== "CODING"}
          onClick={cancelCodeGeneration}
        >
          取消全部生成
        </button>
        <span data-testid="app-state" className="font-mono text-sm">
          {appState}
        </span>
      </div>
      {optionCount > 0 && (
        <ol className="grid gap-3 md:grid-cols-2" aria-label="方案">
          {Array.from({ length: optionCount }, (_, index) => (
            <OptionView key={index} index={index} />
          ))}
        </ol>
      )}
    </main>
  );
}

// Reads its own option only: a chunk for another option does not redraw this one's code.
function OptionView({ index }: { index: number }) {
  const variant = useHeadVariant(index);
  if (!variant) return null;
  return (
    <li
      className="flex flex-col gap-1 rounded border border-zinc-200 p-2 dark:border-zinc-800"
      aria-label={`方案 ${index + 1}`}
    >
      <div className="flex justify-between text-sm">
        <span>方案 {index + 1}</span>
        <span data-testid="variant-status">{variant.status}</span>
      </div>
      {variant.errorMessage && <p className="text-sm text-red-600">{variant.errorMessage}</p>}
      <pre data-testid="variant-code" className="max-h-80 overflow-auto whitespace-pre-wrap text-xs">
        {variant.code}
      </pre>
    </li>
  );
}
