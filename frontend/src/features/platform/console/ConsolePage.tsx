import { Loader2, Plus, RotateCw, Save, Settings2 } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { loadPlatformConfig, type EditSelection, type PlatformConfig } from "../config";
import PlatformHome from "../home/PlatformHome";
import { savePlatformConfig } from "./consoleApi";
import { newTool, type Notice } from "./consoleModel";
import { PropertyPanel } from "./PropertyPanel";

const SAVE_NOTICES: Record<Awaited<ReturnType<typeof savePlatformConfig>>, Notice> = {
  saved: { kind: "ok", text: "已保存，用户端下次启动自动生效" },
  refused: { kind: "err", text: "保存失败：云端错误" },
  unreachable: { kind: "err", text: "保存失败：无法连接云端" },
};

/** The operations console: the real home in edit mode, a property panel, load and publish. */
export default function ConsolePage() {
  const [config, setConfig] = useState<PlatformConfig | null>(null);
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<Notice | null>(null);
  const [selection, setSelection] = useState<EditSelection | null>(null);
  const [featureInput, setFeatureInput] = useState("");

  const load = useCallback(async () => {
    setBusy(true);
    const { config: loaded, fromService } = await loadPlatformConfig(true);
    // A deep copy, so edits never reach the loader's memory copy or the defaults.
    setConfig(structuredClone(loaded));
    setNotice(
      fromService
        ? { kind: "ok", text: "已从云端加载最新配置" }
        : { kind: "err", text: "加载失败：云端不可达" },
    );
    setBusy(false);
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const changeConfig = useCallback(
    (next: PlatformConfig | ((current: PlatformConfig) => PlatformConfig)) =>
      setConfig((current) =>
        typeof next !== "function" ? next : current === null ? current : next(current),
      ),
    [],
  );

  async function save() {
    if (config === null) return;
    setBusy(true);
    setNotice(SAVE_NOTICES[await savePlatformConfig(config)]);
    setBusy(false);
  }

  function addTool() {
    if (config === null) return;
    const tool = newTool(config.tools.length);
    setConfig({ ...config, tools: [...config.tools, tool] });
    setSelection({ kind: "tool", id: tool.id, field: "name" });
  }

  if (config === null) {
    return (
      <div className="flex h-full items-center justify-center bg-white dark:bg-zinc-950" aria-busy="true">
        <Loader2 className="animate-spin text-blue-600" size={28} aria-label="加载中" />
      </div>
    );
  }

  return (
    <div className="flex h-full flex-col bg-zinc-100 dark:bg-zinc-950">
      <header className="flex h-14 shrink-0 items-center justify-between gap-4 border-b border-zinc-200 bg-white px-4 dark:border-zinc-800 dark:bg-zinc-900">
        <div className="flex min-w-0 items-center gap-3">
          <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-lg bg-blue-600 text-white">
            <Settings2 size={18} aria-hidden="true" />
          </span>
          <h1 className="shrink-0 font-semibold text-zinc-900 dark:text-zinc-100">Orvane AI 运营台</h1>
          <p className="hidden truncate text-xs text-zinc-500 lg:block dark:text-zinc-400">
            这就是用户看到的真实界面 · 点击元素编辑，拖拽蓝色手柄调尺寸，保存后用户端自动生效
          </p>
        </div>
        <div className="flex shrink-0 items-center gap-2 text-sm">
          <button
            type="button"
            onClick={addTool}
            className="flex items-center gap-1 rounded-md border border-dashed border-zinc-400 px-3 py-1.5 text-zinc-700 hover:border-blue-500 dark:text-zinc-200"
          >
            <Plus size={14} aria-hidden="true" />
            新增工具
          </button>
          <button
            type="button"
            disabled={busy}
            onClick={() => void load()}
            className="flex items-center gap-1 rounded-md border border-zinc-300 px-3 py-1.5 text-zinc-700 hover:bg-zinc-50 disabled:opacity-50 dark:border-zinc-600 dark:text-zinc-200 dark:hover:bg-zinc-800"
          >
            <RotateCw size={14} aria-hidden="true" />
            重新加载
          </button>
          <button
            type="button"
            disabled={busy}
            onClick={() => void save()}
            className="flex items-center gap-1 rounded-md bg-blue-600 px-3 py-1.5 text-white hover:bg-blue-700 disabled:opacity-50"
          >
            <Save size={14} aria-hidden="true" />
            保存并发布
          </button>
        </div>
      </header>
      <div className="flex min-h-0 flex-1">
        <div className="min-w-0 flex-1 overflow-auto bg-white" data-testid="canvas">
          <PlatformHome
            editMode
            configOverride={config}
            onConfigChange={setConfig}
            selection={selection}
            onSelectionChange={setSelection}
          />
        </div>
        <aside
          aria-label="侧栏"
          className="w-80 shrink-0 overflow-y-auto border-l border-zinc-200 bg-white p-4 dark:border-zinc-800 dark:bg-zinc-900"
        >
          {notice && (
            <p
              role="status"
              className={`mb-4 rounded-md px-3 py-2 text-sm ${
                notice.kind === "ok"
                  ? "bg-green-50 text-green-700 dark:bg-green-950 dark:text-green-300"
                  : "bg-red-50 text-red-700 dark:bg-red-950 dark:text-red-300"
              }`}
            >
              {notice.text}
            </p>
          )}
          {selection ? (
            <PropertyPanel
              config={config}
              selection={selection}
              onConfigChange={changeConfig}
              onSelectionChange={setSelection}
              featureInput={featureInput}
              onFeatureInput={setFeatureInput}
              onNotice={setNotice}
            />
          ) : (
            <div className="flex flex-col items-center gap-2 pt-16 text-center text-xs text-zinc-500 dark:text-zinc-400">
              <Settings2 size={28} aria-hidden="true" />
              <p className="text-sm text-zinc-600 dark:text-zinc-300">点击左侧真实界面中的元素开始编辑</p>
              <p>悬停显示蓝色虚线框 · 点击选中编辑</p>
              <p>模块右下角蓝色手柄可拖拽调整尺寸</p>
            </div>
          )}
        </aside>
      </div>
    </div>
  );
}
