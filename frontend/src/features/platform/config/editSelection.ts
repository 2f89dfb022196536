export type EditKind =
  | "banner-title"
  | "banner-subtitle"
  | "layout-banner"
  | "coming-title"
  | "coming-subtitle"
  | "footer-copyright"
  | "footer-icp"
  | "tool";

export type ToolField =
  "icon" | "name" | "description" | "features" | "priceNote" | "buttonText" | "status" | "resize";

/** What the operator has selected on the console's canvas. */
export type EditSelection =
  | { kind: Exclude<EditKind, "tool">; id?: undefined; field?: undefined }
  | { kind: "tool"; id: string; field: ToolField };

/** The kind, or "tool-" and the field for a tool. */
export function selectionKey(selection: EditSelection): string {
  return selection.kind === "tool" ? `tool-${selection.field}` : selection.kind;
}

export function sameSelection(
  a: EditSelection | null | undefined,
  b: EditSelection | null | undefined,
): boolean {
  if (!a || !b) return false;
  if (a.kind !== b.kind) return false;
  return a.kind !== "tool" || (a.id === b.id && a.field === b.field);
}

export const SELECTION_LABELS: Readonly<Record<string, string>> = {
  "banner-title": "Banner 标题",
  "banner-subtitle": "副标题",
  "layout-banner": "Banner",
  "coming-title": "更多工具",
  "coming-subtitle": "副标题",
  "footer-copyright": "版权行",
  "footer-icp": "备案号",
  "tool-icon": "图标",
  "tool-name": "名称",
  "tool-description": "介绍",
  "tool-features": "特性",
  "tool-priceNote": "计价",
  "tool-buttonText": "按钮",
  "tool-status": "状态",
  "tool-resize": "卡片",
};

/** The tag of a selection; an unknown key shows no text. */
export function selectionLabel(selection: EditSelection): string {
  const key = selectionKey(selection);
  return Object.hasOwn(SELECTION_LABELS, key) ? SELECTION_LABELS[key] : "";
}
