import {
  Box,
  Camera,
  Code,
  Database,
  Download,
  FileText,
  Globe,
  Image,
  Layers,
  Layout,
  Monitor,
  Music,
  Palette,
  PenTool,
  Rocket,
  Shield,
  Smartphone,
  Sparkles,
  Type,
  Upload,
  Video,
  Wand2,
  Zap,
  type LucideIcon,
} from "lucide-react";
import { isPlainObject } from "@/shared/lib/guards";

/** A built-in glyph, an uploaded picture, or a picture at an address the operator typed. */
export interface ToolIcon {
  type: "icon" | "image" | "url";
  value: string;
  color?: string;
}

export const DEFAULT_ICON_COLOR = "#197BEB";

/** The built-in icons in the order of the console's icon grid. */
export const BUILTIN_TOOL_ICONS: ReadonlyArray<{ name: string; Glyph: LucideIcon }> = [
  { name: "image", Glyph: Image },
  { name: "video", Glyph: Video },
  { name: "text", Glyph: Type },
  { name: "code", Glyph: Code },
  { name: "layout", Glyph: Layout },
  { name: "sparkles", Glyph: Sparkles },
  { name: "wand", Glyph: Wand2 },
  { name: "palette", Glyph: Palette },
  { name: "rocket", Glyph: Rocket },
  { name: "database", Glyph: Database },
  { name: "shield", Glyph: Shield },
  { name: "smartphone", Glyph: Smartphone },
  { name: "globe", Glyph: Globe },
  { name: "camera", Glyph: Camera },
  { name: "zap", Glyph: Zap },
  { name: "pen", Glyph: PenTool },
  { name: "layers", Glyph: Layers },
  { name: "music", Glyph: Music },
  { name: "file", Glyph: FileText },
  { name: "download", Glyph: Download },
  { name: "upload", Glyph: Upload },
  { name: "monitor", Glyph: Monitor },
  { name: "box", Glyph: Box },
];

/** The icon background palette in the order of the console's swatches. */
export const ICON_COLORS = [
  DEFAULT_ICON_COLOR,
  "#7C5CFF",
  "#0E9F6E",
  "#FF6A3D",
  "#E8503C",
  "#D97706",
  "#0EA5E9",
  "#262626",
] as const;

const GLYPHS = new Map(BUILTIN_TOOL_ICONS.map(({ name, Glyph }) => [name, Glyph]));

/** The glyph of a built-in name; any other name draws as "box". */
export function builtinGlyph(name: unknown): LucideIcon {
  return (typeof name === "string" && GLYPHS.get(name)) || Box;
}

/** Turns any stored form of an icon (object, name, nothing) into a ToolIcon. */
export function normalizeToolIcon(value: unknown): ToolIcon {
  if (isPlainObject(value)) {
    if (value.type === "image" || value.type === "url") {
      const icon: ToolIcon = { type: value.type, value: typeof value.value === "string" ? value.value : "" };
      if (value.color !== undefined) icon.color = value.color as string;
      return icon;
    }
    return {
      type: "icon",
      value: typeof value.value === "string" && value.value ? value.value : "box",
      color: typeof value.color === "string" && value.color ? value.color : DEFAULT_ICON_COLOR,
    };
  }
  return {
    type: "icon",
    value: typeof value === "string" && value ? value : "box",
    color: DEFAULT_ICON_COLOR,
  };
}

/**
 * A picture address the page may show: http, https or an inline image. Anything else
 * (javascript:, blob:, relative paths, other inline types) is refused.
 */
export function isShowablePictureUrl(value: unknown): value is string {
  if (typeof value !== "string") return false;
  const text = value.trim();
  if (/^data:image\//i.test(text)) return true;
  try {
    const { protocol } = new URL(text);
    return protocol === "http:" || protocol === "https:";
  } catch {
    return false;
  }
}

const HEX = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const FUNCTION = /^(?:rgba?|hsla?)\(\s*[0-9.+\-%\s,/]+\)$/i;
const NAMED = /^[a-z]{3,24}$/i;

/**
 * A colour from the configuration, when it is one plain CSS colour value; else the fallback.
 * Only ever used as a style property, never spliced into markup or a style text.
 */
export function cssColor(value: unknown, fallback: string = DEFAULT_ICON_COLOR): string {
  if (typeof value !== "string") return fallback;
  const text = value.trim();
  return HEX.test(text) || FUNCTION.test(text) || NAMED.test(text) ? text : fallback;
}
