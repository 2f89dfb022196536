/// <reference types="react-syntax-highlighter" />
import {
  Camera,
  Eraser,
  FilePlus,
  FilePen,
  ImagePlus,
  Save,
  Scissors,
  Wand2,
  Wrench,
  type LucideIcon,
} from "lucide-react";
import SyntaxHighlighter from "react-syntax-highlighter/dist/esm/light";
import xml from "react-syntax-highlighter/dist/esm/languages/hljs/xml";
import github from "react-syntax-highlighter/dist/esm/styles/hljs/github";
import { plural } from "./format";
import { EditImage, Label, list, Pic, text, type Json } from "./ToolParts";
import type { ToolEntry } from "./timeline";

SyntaxHighlighter.registerLanguage("html", xml);

export const json2 = (v: unknown, limit?: number) => {
  const text = JSON.stringify(v, null, 2) ?? "";
  return limit && text.length > limit ? `${text.slice(0, limit)}…` : text;
};

const TOOL_LOOKS: Record<string, [LucideIcon, string]> = {
  create_file: [FilePlus, "text-blue-600"],
  edit_file: [FilePen, "text-indigo-600"],
  generate_images: [ImagePlus, "text-pink-600"],
  remove_backgrounds: [Eraser, "text-teal-600"],
  edit_images: [Wand2, "text-purple-600"],
  save_assets: [Save, "text-emerald-600"],
  extract_assets: [Scissors, "text-orange-600"],
  screenshot_preview: [Camera, "text-sky-600"],
};

export function ToolIcon({ name }: { name: string }) {
  const [Icon, colour] = TOOL_LOOKS[name] ?? [Wrench, "text-gray-500"];
  return <Icon size={14} aria-hidden className={`inline ${colour}`} />;
}

/** The readable view of one tool call, from its start's arguments and its end's summary. */
export function ToolSummary({ tool }: { tool: ToolEntry }) {
  const args = (tool.start?.arguments ?? {}) as Json;
  const summary = (tool.end?.summary ?? {}) as Json;
  // Lists of pictures come with the summary; a call that never summarised shows what it was asked.
  const items = (key: string) => (Array.isArray(summary[key]) ? list(summary[key]) : list(args[key]));
  if (typeof summary.error === "string") {
    return (
      <div>
        <p className="text-red-700">Error</p>
        <p>{summary.error}</p>
        <pre className="whitespace-pre-wrap text-xs">{json2(args)}</pre>
      </div>
    );
  }
  switch (tool.name) {
    case "create_file":
      return (
        <div>
          <p className="font-mono">{String(args.path ?? "")}</p>
          <div className="max-h-60 overflow-auto rounded border">
            <SyntaxHighlighter
              language="html"
              style={github}
              wrapLongLines
              customStyle={{ fontSize: "0.75rem", padding: "0.5rem", margin: 0 }}
            >
              {String(args.content ?? "")}
            </SyntaxHighlighter>
          </div>
        </div>
      );
    case "edit_file":
      return (
        <div>
          {list(summary.edits).map((e, i) => (
            <div key={i}>
              <p>Edit {i + 1}</p>
              <p>Old</p>
              <pre className="whitespace-pre-wrap text-xs">{String(e.old_text ?? "")}</pre>
              <p>New</p>
              <pre className="whitespace-pre-wrap text-xs">{String(e.new_text ?? "")}</pre>
              <p>Replaced {plural(Number(e.replaced ?? 0), "time")}</p>
            </div>
          ))}
        </div>
      );
    case "generate_images":
      return (
        <div className="flex flex-wrap gap-3">
          {items("images").map((img, i) => (
            <figure key={i} className="max-w-[12rem]">
              <Pic url={img.url} alt={text(img.prompt)} absent="Failed" />
              <figcaption className="text-xs">{text(img.prompt)}</figcaption>
            </figure>
          ))}
        </div>
      );
    case "remove_backgrounds":
      return (
        <div>
          {items("images").map((img, i) => (
            <div key={i} className="flex gap-3 border-t py-1">
              <div>
                <Label>Before</Label>
                <Pic url={img.image_url} alt={`Image ${i + 1} before`} absent="Missing" />
              </div>
              <div>
                <Label>After</Label>
                <Pic url={img.result_url} alt={`Image ${i + 1} after`} absent="Failed" />
              </div>
            </div>
          ))}
        </div>
      );
    case "edit_images": {
      const edits = Array.isArray(summary.images) ? list(summary.images) : list(args.edits);
      return (
        <div>
          {edits.map((e, i) => (
            <EditImage key={i} edit={e} n={i + 1} />
          ))}
        </div>
      );
    }
    case "save_assets":
      return (
        <div className="flex flex-wrap gap-3">
          {items("images").map((img, i) => (
            <figure key={i} className="max-w-[12rem]">
              <Pic url={img.public_url} alt={`Saved asset ${i + 1}`} absent="Failed" />
              {text(img.public_url) && (
                <figcaption className="break-all text-xs">
                  <Label>Permanent URL</Label> {text(img.public_url)}
                </figcaption>
              )}
            </figure>
          ))}
        </div>
      );
    case "extract_assets":
      return (
        <div className="flex flex-wrap gap-3">
          {items("assets").map((asset, i) => {
            const url = text(asset.public_url) || text(asset.data_url);
            const description = text(asset.description) || `Asset ${i + 1}`;
            const box = Array.isArray(asset.box_2d) ? asset.box_2d.filter((n) => typeof n === "number") : [];
            return (
              <figure key={i} className="max-w-[12rem]">
                <Pic url={url} alt={description} absent="Missing" />
                <figcaption className="text-xs">
                  <span>{description}</span> · <span>{text(asset.status) || (url ? "ok" : "missing")}</span>
                  {box.length > 0 && <span className="block font-mono">{box.join(", ")}</span>}
                </figcaption>
              </figure>
            );
          })}
        </div>
      );
    case "screenshot_preview": {
      const shots = items("screenshots");
      return (
        <div className="flex flex-wrap gap-3">
          {["desktop", "mobile"].map((viewport) => (
            <figure key={viewport}>
              <Label>{viewport}</Label>
              <Pic
                url={shots.find((s) => s.viewport === viewport)?.image_url}
                alt={`${viewport} screenshot`}
                absent="Missing"
              />
            </figure>
          ))}
        </div>
      );
    }
  }
  return (
    <div>
      <p>Input</p>
      <pre className="whitespace-pre-wrap text-xs">{json2(args, 2000)}</pre>
      <p>Output</p>
      <pre className="whitespace-pre-wrap text-xs">{json2(tool.end?.result ?? tool.end?.summary, 2000)}</pre>
    </div>
  );
}
