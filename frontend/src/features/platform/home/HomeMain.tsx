import type { MouseEvent } from "react";
import { shownSize, shownText, type PlatformConfig, type ShownTool } from "../config";
import { EditableRegion } from "./edit/EditableRegion";
import { ResizeHandle } from "./edit/ResizeHandle";
import { ProductCarousel } from "./ProductCarousel";
import { ToolCard } from "./ToolCard";

interface HomeMainProps {
  config: PlatformConfig;
  tools: ShownTool[];
  editMode: boolean;
  onOpenTool: (tool: ShownTool) => void;
  onResizeBanner: (event: MouseEvent) => void;
  onResizeCard: (event: MouseEvent, tool: ShownTool) => void;
}

/** The scrolling column: banner, carousel, the tool library, the coming-soon tile and the footer. */
export function HomeMain({
  config,
  tools,
  editMode,
  onOpenTool,
  onResizeBanner,
  onResizeCard,
}: HomeMainProps) {
  const { banner, comingSoon, footer, layout } = config;
  return (
    <main className="min-w-0 flex-1 overflow-y-auto px-14 py-11">
      <EditableRegion
        selection={{ kind: "banner-title" }}
        className="flex flex-col justify-center"
        style={{ minHeight: shownSize(layout.bannerHeight) }}
      >
        <h1 className="text-[36px] font-bold leading-tight text-[#18181B]">{shownText(banner.title)}</h1>
        <EditableRegion
          as="p"
          selection={{ kind: "banner-subtitle" }}
          className="mt-2 self-start text-sm text-[#71717A]"
        >
          {shownText(banner.subtitle)}
        </EditableRegion>
        {editMode && <ResizeHandle onStart={onResizeBanner} />}
      </EditableRegion>

      <ProductCarousel editMode={editMode} />

      <div className="mt-10 flex items-center gap-4 border-t border-[#E8E8E3] pt-8">
        <h2 className="text-sm font-medium text-[#18181B]">工具库</h2>
        <span className="h-px flex-1 bg-[#E8E8E3]" />
      </div>

      <div className="mt-8 flex flex-col gap-[30px]" aria-label="工具列表" role="list">
        {tools.map((tool, index) => (
          <div role="listitem" key={`${index}-${tool.id}`}>
            <ToolCard tool={tool} editMode={editMode} onOpen={onOpenTool} onResizeStart={onResizeCard} />
          </div>
        ))}
        <div className="flex items-baseline gap-3 text-[#A1A1AA]" data-testid="coming-soon">
          <EditableRegion
            as="span"
            selection={{ kind: "coming-title" }}
            className="text-base font-medium text-[#71717A]"
          >
            {"+ "}
            {shownText(comingSoon.title)}
          </EditableRegion>
          <EditableRegion as="span" selection={{ kind: "coming-subtitle" }} className="text-xs">
            {shownText(comingSoon.subtitle)}
          </EditableRegion>
        </div>
      </div>

      <footer className="mt-16 space-y-1 text-center text-[11px] text-[#D4D4D8]">
        <EditableRegion as="p" selection={{ kind: "footer-copyright" }}>
          {shownText(footer.copyright)}
        </EditableRegion>
        <EditableRegion as="p" selection={{ kind: "footer-icp" }}>
          {shownText(footer.icp)}
        </EditableRegion>
      </footer>
    </main>
  );
}
