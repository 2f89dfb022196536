import {
  normalizeToolIcon,
  shownText,
  type EditSelection,
  type PlatformConfig,
  type ToolEntry,
} from "../config";
import { fieldLabel, findTool, updateTool, withIcon, type Notice } from "./consoleModel";
import { BannerHeightField, TextField } from "./fields";
import { IconEditor } from "./IconEditor";
import { FeaturesEditor, PanelTitle, ResizeEditor, StatusEditor } from "./ToolEditors";

export interface PropertyPanelProps {
  config: PlatformConfig;
  selection: EditSelection;
  /** A new configuration, or a change of the one current when it runs (for answers that come later). */
  onConfigChange: (next: PlatformConfig | ((current: PlatformConfig) => PlatformConfig)) => void;
  onSelectionChange: (selection: EditSelection | null) => void;
  featureInput: string;
  onFeatureInput: (text: string) => void;
  onNotice: (notice: Notice) => void;
}

type Section = "banner" | "comingSoon" | "footer";

const SECTION_FIELDS: Record<string, [Section, string, string]> = {
  "banner-title": ["banner", "title", "Banner 标题"],
  "banner-subtitle": ["banner", "subtitle", "Banner 副标题"],
  "coming-title": ["comingSoon", "title", "更多工具标题"],
  "coming-subtitle": ["comingSoon", "subtitle", "更多工具副标题"],
  "footer-copyright": ["footer", "copyright", "页脚版权行"],
  "footer-icp": ["footer", "icp", "页脚备案号"],
};

/** The editor of the selected element; every keystroke or click writes into the configuration. */
export function PropertyPanel(props: PropertyPanelProps) {
  const { selection, onSelectionChange } = props;
  return (
    <section aria-label="属性面板">
      <PanelTitle title={fieldLabel(selection)} onClose={() => onSelectionChange(null)} />
      <Editor {...props} />
    </section>
  );
}

function Editor({ config, selection, onConfigChange, onSelectionChange, ...rest }: PropertyPanelProps) {
  if (selection.kind === "layout-banner") {
    const height = config.layout.bannerHeight;
    return (
      <div className="space-y-4 text-sm text-zinc-600 dark:text-zinc-300">
        <p>
          拖动 Banner 右下角蓝色手柄调整高度；当前高度：<b>{shownText(height)}px</b>
        </p>
        <BannerHeightField
          value={height}
          onChange={(bannerHeight) =>
            onConfigChange({ ...config, layout: { ...config.layout, bannerHeight } })
          }
        />
      </div>
    );
  }

  if (selection.kind !== "tool") {
    if (!Object.hasOwn(SECTION_FIELDS, selection.kind)) return null;
    const [section, field, label] = SECTION_FIELDS[selection.kind];
    const values = config[section] as Record<string, unknown>;
    return (
      <TextField
        label={label}
        value={values[field]}
        onChange={(text) => onConfigChange({ ...config, [section]: { ...values, [field]: text } })}
      />
    );
  }

  const tool = findTool(config, selection.id);
  // A tool that is no longer in the configuration (deleted, or gone with a reload) has no editor.
  if (!tool) return null;
  const set = (fields: Partial<ToolEntry>) =>
    onConfigChange(updateTool(config, tool.id, (t) => ({ ...t, ...fields })));

  switch (selection.field) {
    case "icon":
      return (
        <IconEditor
          key={tool.id}
          value={normalizeToolIcon(tool.icon)}
          // An upload answers later: its icon goes into the configuration as it is then.
          onChange={(icon) =>
            onConfigChange((current) => updateTool(current, tool.id, (t) => withIcon(t, icon)))
          }
          onNotice={rest.onNotice}
        />
      );
    case "name":
      return <TextField label="工具名称" value={tool.name} onChange={(name) => set({ name })} />;
    case "description":
      return (
        <TextField
          multiline
          label="工具介绍"
          value={tool.description}
          onChange={(description) => set({ description })}
        />
      );
    case "features":
      return (
        <FeaturesEditor
          features={tool.features}
          input={rest.featureInput}
          onInput={rest.onFeatureInput}
          onChange={(features) => set({ features })}
        />
      );
    case "priceNote":
      return (
        <TextField label="计价说明" value={tool.priceNote} onChange={(priceNote) => set({ priceNote })} />
      );
    case "buttonText":
      return (
        <TextField
          label="按钮文字"
          value={typeof tool.buttonText === "string" && tool.buttonText !== "" ? tool.buttonText : "添加工具"}
          onChange={(buttonText) => set({ buttonText })}
        />
      );
    case "status":
      return <StatusEditor status={tool.status} onChange={(status) => set({ status })} />;
    case "resize":
      return (
        <ResizeEditor
          cardHeight={tool.cardHeight}
          onAuto={() =>
            onConfigChange(
              updateTool(config, tool.id, (t) => {
                const { cardHeight: _dropped, ...rest } = t;
                return rest;
              }),
            )
          }
          onDelete={() => {
            onConfigChange({
              ...config,
              tools: config.tools.filter((t) => findTool({ ...config, tools: [t] }, tool.id) === undefined),
            });
            onSelectionChange(null);
          }}
        />
      );
  }
}
