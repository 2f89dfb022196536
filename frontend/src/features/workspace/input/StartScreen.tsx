import * as Tabs from "@radix-ui/react-tabs";
import { Code2, Globe, ImageUp, Type, type LucideIcon } from "lucide-react";
import { useState } from "react";
import type { CreateFromTextOptions, CreateOptions, ImportOptions } from "../operations/workspaceOperations";
import type { StoredSettings } from "../settings/settings";
import type { PersistedSetter } from "../settings/usePersistedState";
import type { DesignSystem, Stack } from "../settings/vocabulary";
import { ImportTab } from "./ImportTab";
import type { DesignSystemChoice } from "./StackSelect";
import { TextTab } from "./TextTab";
import { UploadTab } from "./UploadTab";
import { UrlTab } from "./UrlTab";
import { useIgnoreStrayDrops } from "./useIgnoreStrayDrops";

export const InputTabs = {
  UPLOAD: "upload",
  URL: "url",
  TEXT: "text",
  IMPORT: "import",
} as const;
export type InputTabs = (typeof InputTabs)[keyof typeof InputTabs];

const TAB_LIST: ReadonlyArray<{ value: InputTabs; label: string; icon: LucideIcon }> = [
  { value: InputTabs.UPLOAD, label: "上传截图", icon: ImageUp },
  { value: InputTabs.URL, label: "网址截图", icon: Globe },
  { value: InputTabs.TEXT, label: "文字描述", icon: Type },
  { value: InputTabs.IMPORT, label: "导入代码", icon: Code2 },
];

export interface StartScreenProps {
  doCreate: (options: CreateOptions) => void;
  doCreateFromText: (options: CreateFromTextOptions) => void;
  importFromCode: (options: ImportOptions) => void;
  settings: StoredSettings;
  setSettings: PersistedSetter<StoredSettings>;
  designSystems: readonly DesignSystem[];
  onAddNewDesignSystem: () => void;
  onManageDesignSystems: () => void;
  /** When a design-system select opens: a catalogue that failed to load tries again. */
  onOpenDesignSystems?: () => void;
}

/**
 * The generator's start screen. Only the shown tab exists, so switching tabs discards what the
 * other one held; the stack and design system are settings and survive.
 */
export function StartScreen({
  doCreate,
  doCreateFromText,
  importFromCode,
  settings,
  setSettings,
  designSystems,
  onAddNewDesignSystem,
  onManageDesignSystems,
  onOpenDesignSystems,
}: StartScreenProps) {
  const [tab, setTab] = useState<InputTabs>(InputTabs.UPLOAD);
  useIgnoreStrayDrops();

  const stack = settings.generatedCodeConfig;
  const setStack = (next: Stack) => setSettings((old) => ({ ...old, generatedCodeConfig: next }));
  const designSystem: DesignSystemChoice = {
    designSystems,
    selectedDesignSystemId: settings.selectedDesignSystemId ?? null,
    setSelectedDesignSystemId: (id) => setSettings((old) => ({ ...old, selectedDesignSystemId: id })),
    onAddNew: onAddNewDesignSystem,
    onManage: onManageDesignSystems,
    onOpen: onOpenDesignSystems,
  };
  const shared = { stack, setStack, designSystem };

  return (
    <Tabs.Root
      value={tab}
      onValueChange={(v) => setTab(v as InputTabs)}
      className="mx-auto flex w-full max-w-2xl flex-col gap-4 p-4 text-zinc-800 dark:text-zinc-100"
    >
      <Tabs.List
        aria-label="输入方式"
        className="grid grid-cols-4 gap-1 rounded-lg bg-zinc-100 p-1 dark:bg-zinc-800/70"
      >
        {TAB_LIST.map(({ value, label, icon: Icon }) => (
          <Tabs.Trigger
            key={value}
            value={value}
            aria-label={label}
            className="inline-flex items-center justify-center gap-1.5 rounded-md px-2 py-1.5 text-sm text-zinc-600 data-[state=active]:bg-white data-[state=active]:text-zinc-900 data-[state=active]:shadow-sm dark:text-zinc-300 dark:data-[state=active]:bg-zinc-900 dark:data-[state=active]:text-zinc-50"
          >
            <Icon className="h-4 w-4" aria-hidden="true" />
            <span className="hidden sm:inline">{label}</span>
          </Tabs.Trigger>
        ))}
      </Tabs.List>
      <Tabs.Content value={InputTabs.UPLOAD} className="outline-none">
        <UploadTab doCreate={doCreate} {...shared} />
      </Tabs.Content>
      <Tabs.Content value={InputTabs.URL} className="outline-none">
        <UrlTab doCreate={doCreate} screenshotOneApiKey={settings.screenshotOneApiKey} {...shared} />
      </Tabs.Content>
      <Tabs.Content value={InputTabs.TEXT} className="outline-none">
        <TextTab doCreateFromText={doCreateFromText} {...shared} />
      </Tabs.Content>
      <Tabs.Content value={InputTabs.IMPORT} className="outline-none">
        <ImportTab importFromCode={importFromCode} />
      </Tabs.Content>
    </Tabs.Root>
  );
}
