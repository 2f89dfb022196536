import { Code, History, Plus, Settings } from "lucide-react";
import type { ReactNode } from "react";
import { AccountStrip } from "../../../shared/account";

export interface TopBarProps {
  isHistoryOpen: boolean;
  isEditorOpen: boolean;
  isSettingsOpen: boolean;
  showHistory: boolean;
  showEditor: boolean;
  onToggleHistory: () => void;
  onToggleEditor: () => void;
  onLogoClick: () => void;
  onNewProject: () => void;
  onOpenSettings: () => void;
}

function BarButton(props: {
  label: string;
  tooltip: string;
  icon: ReactNode;
  active?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      title={props.tooltip}
      aria-pressed={props.active ?? false}
      aria-label={props.label}
      onClick={props.onClick}
      className={`flex items-center gap-1 rounded-md px-2 py-1 text-sm ${
        props.active
          ? "bg-zinc-200 text-zinc-900 dark:bg-zinc-700 dark:text-white"
          : "text-zinc-600 hover:bg-zinc-100 dark:text-zinc-300 dark:hover:bg-zinc-800"
      }`}
    >
      {props.icon}
      <span className="hidden sm:inline">{props.label}</span>
    </button>
  );
}

/** The generator's bar: logo, new project, editor and versions while there is a project, settings, account. */
export function TopBar(props: TopBarProps) {
  return (
    <header className="sticky top-0 z-30 flex h-12 shrink-0 items-center gap-2 border-b border-zinc-200 bg-white px-3 dark:border-zinc-800 dark:bg-zinc-950">
      {/* The page's one level-one heading, for assistive technology: the bar shows the logo instead. */}
      <h1 className="sr-only">Pictoloom</h1>
      <button type="button" title="返回 Orvane AI 平台" onClick={props.onLogoClick} className="shrink-0">
        <img src="/favicon/main.png" alt="Logo" className="h-7 w-7 dark:invert" />
      </button>
      <div className="hidden h-5 w-px bg-zinc-200 sm:block dark:bg-zinc-700" />
      <button
        type="button"
        title="开始新项目"
        onClick={props.onNewProject}
        className="flex items-center gap-1 rounded-md bg-violet-600 px-2.5 py-1 text-sm text-white hover:bg-violet-700"
      >
        <Plus size={16} aria-hidden />
        新建
      </button>
      {props.showEditor && (
        <BarButton
          label="编辑器"
          tooltip="代码编辑器"
          icon={<Code size={16} aria-hidden />}
          active={props.isEditorOpen && !props.isHistoryOpen}
          onClick={props.onToggleEditor}
        />
      )}
      {props.showHistory && (
        <BarButton
          label="版本"
          tooltip="版本历史"
          icon={<History size={16} aria-hidden />}
          active={props.isHistoryOpen}
          onClick={props.onToggleHistory}
        />
      )}
      <div className="ml-auto flex items-center gap-2">
        <BarButton
          label="设置"
          tooltip="设置"
          icon={<Settings size={16} aria-hidden />}
          active={props.isSettingsOpen}
          onClick={props.onOpenSettings}
        />
        <AccountStrip />
      </div>
    </header>
  );
}
