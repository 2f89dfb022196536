import { builtinGlyph, cssColor, DEFAULT_ICON_COLOR, isShowablePictureUrl, type ToolIcon } from "./toolIcon";

export interface ToolIconViewProps {
  icon: ToolIcon;
  color?: string;
  size?: number;
  imgSize?: number;
}

/**
 * A tool's icon: a picture through an img element (only for http, https and inline-image
 * addresses), else the built-in glyph. A refused picture address draws the "box" glyph.
 */
export function ToolIconView({ icon, color, size = 20, imgSize = 20 }: ToolIconViewProps) {
  if ((icon.type === "image" || icon.type === "url") && isShowablePictureUrl(icon.value)) {
    return (
      <img
        src={icon.value.trim()}
        alt=""
        draggable={false}
        width={imgSize}
        height={imgSize}
        style={{ width: imgSize, height: imgSize, objectFit: "contain" }}
      />
    );
  }
  const Glyph = builtinGlyph(icon.type === "icon" ? icon.value : "box");
  const stroke = cssColor(color ?? icon.color, DEFAULT_ICON_COLOR);
  return <Glyph size={size} color={stroke} strokeWidth={2} aria-hidden="true" />;
}
