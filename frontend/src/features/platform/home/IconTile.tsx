import { cssColor, isShowablePictureUrl, normalizeToolIcon, ToolIconView, type ToolEntry } from "../config";

interface IconTileProps {
  tool: Pick<ToolEntry, "icon" | "iconColor">;
  tile: number;
  glyph: number;
  picture: number;
}

/** A built-in icon sits white on the tool's iconColor; a picture on a transparent tile. */
export function IconTile({ tool, tile, glyph, picture }: IconTileProps) {
  const icon = normalizeToolIcon(tool.icon);
  const isPicture = icon.type !== "icon" && isShowablePictureUrl(icon.value);
  return (
    <span
      className="flex shrink-0 items-center justify-center overflow-hidden rounded-lg"
      style={{ width: tile, height: tile, background: isPicture ? "transparent" : cssColor(tool.iconColor) }}
    >
      <ToolIconView icon={icon} color="#fff" size={glyph} imgSize={picture} />
    </span>
  );
}
