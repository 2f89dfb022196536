import type { EditSelection, PlatformConfig, ToolEntry, ToolIcon } from "../config";
import { selectionKey } from "../config";

export interface Notice {
  kind: "ok" | "err";
  text: string;
}

export const FIELD_LABELS: Readonly<Record<string, string>> = {
  "banner-title": "Banner 标题",
  "banner-subtitle": "Banner 副标题",
  "layout-banner": "Banner 高度（拖拽蓝色手柄调整）",
  "coming-title": "更多工具标题",
  "coming-subtitle": "更多工具副标题",
  "footer-copyright": "页脚版权行",
  "footer-icp": "页脚备案号",
  "tool-icon": "工具图标",
  "tool-name": "工具名称",
  "tool-description": "工具介绍",
  "tool-features": "功能特性",
  "tool-priceNote": "计价说明",
  "tool-buttonText": "按钮文字",
  "tool-status": "上架状态",
  "tool-resize": "卡片尺寸（拖拽蓝色手柄调整高度）",
};

export function fieldLabel(selection: EditSelection): string {
  const key = selectionKey(selection);
  return Object.hasOwn(FIELD_LABELS, key) ? FIELD_LABELS[key] : "";
}

export const BANNER_MIN_HEIGHT = 72;

/** The banner height from the number field: at least 72; empty or non-numeric counts as 72. */
export function bannerHeightFrom(text: string): number {
  const value = text.trim() === "" ? NaN : Number(text);
  return Number.isFinite(value) ? Math.max(BANNER_MIN_HEIGHT, value) : BANNER_MIN_HEIGHT;
}

/** The tool that "新增工具" appends; its id and sort are made when it is added. */
export const NEW_TOOL_TEMPLATE: Readonly<Omit<ToolEntry, "id" | "sort" | "icon"> & { icon: ToolIcon }> = {
  name: "新工具",
  description: "工具介绍",
  features: ["功能一"],
  icon: { type: "icon", value: "sparkles", color: "#197BEB" },
  iconColor: "#197BEB",
  path: "/tools/pictoloom",
  status: "coming-soon",
  priceNote: "定价说明",
  buttonText: "添加工具",
};

export function newTool(toolCount: number, now = Date.now()): ToolEntry {
  return {
    id: `tool-${now}`,
    ...NEW_TOOL_TEMPLATE,
    // Fresh copies: the new tool's features and icon are edited in place of the template's.
    features: [...NEW_TOOL_TEMPLATE.features],
    icon: { ...NEW_TOOL_TEMPLATE.icon },
    sort: (toolCount + 1) * 10,
  };
}

/** The tool with that id, skipping entries that are not objects. */
export function findTool(config: PlatformConfig, id: string): ToolEntry | undefined {
  return config.tools.find((tool) => typeof tool === "object" && tool !== null && tool.id === id);
}

export function updateTool(config: PlatformConfig, id: string, change: (tool: ToolEntry) => ToolEntry) {
  return {
    ...config,
    tools: config.tools.map((tool) =>
      typeof tool === "object" && tool !== null && tool.id === id ? change(tool) : tool,
    ),
  };
}

/** A built-in icon with a colour also becomes the tile's colour; pictures leave it as it was. */
export function withIcon(tool: ToolEntry, icon: ToolIcon): ToolEntry {
  const colour = icon.type === "icon" && icon.color ? { iconColor: icon.color } : {};
  return { ...tool, icon, ...colour };
}
