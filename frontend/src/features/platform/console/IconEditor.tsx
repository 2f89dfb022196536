import * as Tabs from "@radix-ui/react-tabs";
import { Check, Link, Loader2, Upload, X } from "lucide-react";
import { useRef, useState } from "react";
import {
  BUILTIN_TOOL_ICONS,
  cssColor,
  DEFAULT_ICON_COLOR,
  ICON_COLORS,
  isShowablePictureUrl,
  ToolIconView,
  type ToolIcon,
} from "../config";
import { uploadPlatformImage } from "./consoleApi";
import type { Notice } from "./consoleModel";

export interface IconEditorProps {
  value: ToolIcon;
  onChange: (icon: ToolIcon) => void;
  onNotice: (notice: Notice) => void;
}

type IconTab = "icon" | "image" | "url";

const PICKER_TYPES = "image/png,image/jpeg,image/svg+xml,image/webp,image/gif,image/x-icon";

const tabClass =
  "flex-1 rounded-md px-2 py-1 text-xs text-zinc-500 data-[state=active]:bg-white data-[state=active]:text-zinc-900 data-[state=active]:shadow-sm dark:data-[state=active]:bg-zinc-700 dark:data-[state=active]:text-zinc-100";

/** Built-in glyph and colour, an uploaded picture, or a picture address. */
export function IconEditor({ value, onChange, onNotice }: IconEditorProps) {
  const [tab, setTab] = useState<IconTab>(value.type);
  const [address, setAddress] = useState(value.type === "icon" ? "" : value.value);
  const [uploading, setUploading] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const isPicture = value.type !== "icon";

  async function upload(file: File) {
    setUploading(true);
    try {
      const url = await uploadPlatformImage(file);
      onChange({ type: "image", value: url });
      setAddress(url);
      onNotice({ kind: "ok", text: "图片上传成功" });
    } catch (error) {
      onNotice({ kind: "err", text: error instanceof Error && error.message ? error.message : "上传失败" });
    } finally {
      setUploading(false);
    }
  }

  function applyAddress() {
    const trimmed = address.trim();
    if (trimmed === "") return;
    onChange({ type: "url", value: trimmed });
    onNotice({ kind: "ok", text: "已应用 URL" });
  }

  return (
    <div className="space-y-3">
      <div className="flex items-center gap-3">
        <span
          data-testid="icon-preview"
          className="flex h-10 w-10 shrink-0 items-center justify-center overflow-hidden rounded-lg"
          style={{ background: isPicture ? "transparent" : cssColor(value.color, DEFAULT_ICON_COLOR) }}
        >
          <ToolIconView icon={value} color="#fff" size={18} imgSize={32} />
        </span>
        <span className="min-w-0 flex-1 break-all text-xs text-zinc-500 dark:text-zinc-400">
          {isPicture ? value.value : `内置图标：${value.value}`}
        </span>
        {isPicture && (
          <button
            type="button"
            title="恢复内置图标"
            aria-label="恢复内置图标"
            onClick={() => {
              onChange({ type: "icon", value: "box", color: DEFAULT_ICON_COLOR });
              setTab("icon");
            }}
            className="rounded p-1 text-zinc-400 hover:text-zinc-700"
          >
            <X size={14} aria-hidden="true" />
          </button>
        )}
      </div>

      <Tabs.Root value={tab} onValueChange={(next) => setTab(next as IconTab)}>
        <Tabs.List aria-label="图标来源" className="flex gap-1 rounded-lg bg-zinc-100 p-1 dark:bg-zinc-800">
          <Tabs.Trigger value="icon" className={tabClass}>
            内置图标
          </Tabs.Trigger>
          <Tabs.Trigger value="image" className={tabClass}>
            上传图片
          </Tabs.Trigger>
          <Tabs.Trigger value="url" className={tabClass}>
            图片 URL
          </Tabs.Trigger>
        </Tabs.List>

        <Tabs.Content value="icon" className="mt-3 space-y-3">
          <h4 className="text-xs font-medium text-zinc-600 dark:text-zinc-300">选择图标</h4>
          <div className="grid grid-cols-6 gap-1">
            {BUILTIN_TOOL_ICONS.map(({ name }) => {
              const current = value.type === "icon" && value.value === name;
              return (
                <button
                  key={name}
                  type="button"
                  title={name}
                  aria-pressed={current}
                  onClick={() =>
                    onChange(
                      value.color
                        ? { type: "icon", value: name, color: value.color }
                        : { type: "icon", value: name },
                    )
                  }
                  className={`flex flex-col items-center gap-0.5 rounded-md p-1 ${
                    current
                      ? "bg-blue-50 ring-1 ring-blue-500 dark:bg-blue-950"
                      : "hover:bg-zinc-100 dark:hover:bg-zinc-800"
                  }`}
                >
                  <ToolIconView icon={{ type: "icon", value: name }} color={DEFAULT_ICON_COLOR} size={16} />
                  <span className="text-[9px] leading-none text-zinc-500 dark:text-zinc-400">{name}</span>
                </button>
              );
            })}
          </div>
          <h4 className="text-xs font-medium text-zinc-600 dark:text-zinc-300">背景颜色</h4>
          <div className="flex flex-wrap gap-2">
            {ICON_COLORS.map((color) => {
              const current = value.type === "icon" && value.color === color;
              return (
                <button
                  key={color}
                  type="button"
                  title={color}
                  aria-label={`背景颜色 ${color}`}
                  aria-pressed={current}
                  onClick={() => onChange({ type: "icon", value: isPicture ? "box" : value.value, color })}
                  className="flex h-6 w-6 items-center justify-center rounded-full text-white"
                  style={{ background: color }}
                >
                  {current && <Check size={12} aria-hidden="true" />}
                </button>
              );
            })}
          </div>
        </Tabs.Content>

        <Tabs.Content value="image" className="mt-3 space-y-3">
          <input
            ref={picker}
            type="file"
            accept={PICKER_TYPES}
            className="hidden"
            data-testid="icon-file"
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = "";
              if (file) void upload(file);
            }}
          />
          <button
            type="button"
            disabled={uploading}
            onClick={() => picker.current?.click()}
            className="flex w-full items-center justify-center gap-2 rounded-lg border border-dashed border-zinc-300 px-3 py-3 text-sm text-zinc-600 hover:border-blue-400 disabled:opacity-60 dark:border-zinc-600 dark:text-zinc-300"
          >
            {uploading ? (
              <>
                <Loader2 size={14} className="animate-spin" aria-hidden="true" />
                上传中…
              </>
            ) : (
              <>
                <Upload size={14} aria-hidden="true" />
                选择本地图片上传（≤2MB）
              </>
            )}
          </button>
          {value.type === "image" && isShowablePictureUrl(value.value) && (
            <img src={value.value.trim()} alt="已上传" className="max-h-24 rounded border border-zinc-200" />
          )}
        </Tabs.Content>

        <Tabs.Content value="url" className="mt-3 space-y-2">
          <h4 className="text-xs font-medium text-zinc-600 dark:text-zinc-300">图片地址</h4>
          <div className="flex gap-2">
            <input
              type="text"
              aria-label="图片地址"
              value={address}
              placeholder="https://…"
              onChange={(event) => setAddress(event.target.value)}
              className="min-w-0 flex-1 rounded-md border border-zinc-300 px-2 py-1.5 text-sm dark:border-zinc-600 dark:bg-zinc-800"
            />
            <button
              type="button"
              onClick={applyAddress}
              className="flex items-center gap-1 rounded-md bg-blue-600 px-3 text-sm text-white hover:bg-blue-700"
            >
              <Link size={14} aria-hidden="true" />
              应用
            </button>
          </div>
        </Tabs.Content>
      </Tabs.Root>
    </div>
  );
}
