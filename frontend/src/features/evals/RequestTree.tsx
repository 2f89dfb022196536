import { useState } from "react";
import { EvalsPicture } from "./EvalsLightbox";
import { EvalsMarkdown } from "./EvalsMarkdown";

const MARKDOWN_LABELS = new Set(["text", "content", "system", "system_instruction", "instructions"]);
const NAMED_LISTS = new Set(["tools", "function_declarations"]);

type Json = unknown;
const isObject = (v: Json): v is Record<string, Json> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

/** A data URL for a media value, or undefined. */
export function mediaOf(value: Json): { url: string; video: boolean } | undefined {
  if (typeof value === "string") {
    if (value.startsWith("data:image/")) return { url: value, video: false };
    if (value.startsWith("data:video/")) return { url: value, video: true };
    return undefined;
  }
  if (!isObject(value)) return undefined;
  const mime =
    typeof value.mime_type === "string"
      ? value.mime_type
      : typeof value.media_type === "string"
        ? value.media_type
        : "";
  if (
    !(mime.startsWith("image/") || mime.startsWith("video/")) ||
    typeof value.data !== "string" ||
    !value.data
  )
    return undefined;
  const data = value.data.replace(/-/g, "+").replace(/_/g, "/");
  return { url: `data:${mime};base64,${data}`, video: mime.startsWith("video/") };
}

function Media({ media, label }: { media: { url: string; video: boolean }; label: string }) {
  return media.video ? (
    <video src={media.url} controls className="max-h-60" />
  ) : (
    <EvalsPicture src={media.url} text={label} className="max-h-60 rounded border" />
  );
}

function LongText({ label, text }: { label: string; text: string }) {
  const [raw, setRaw] = useState(false);
  const [all, setAll] = useState(false);
  if (MARKDOWN_LABELS.has(label) && text.length > 80 && text.length <= 20000) {
    return (
      <div>
        <button type="button" className="text-xs text-blue-700" onClick={() => setRaw((r) => !r)}>
          {raw ? "Show rendered" : "Show raw"}
        </button>
        <div className="max-h-80 overflow-auto rounded border bg-gray-50 p-2">
          {raw ? (
            <pre className="whitespace-pre-wrap text-xs">{text}</pre>
          ) : (
            <EvalsMarkdown>{text}</EvalsMarkdown>
          )}
        </div>
      </div>
    );
  }
  if (text.length <= 280) return <span className="whitespace-pre-wrap break-all">{text}</span>;
  return (
    <span className="whitespace-pre-wrap break-all">
      {all ? text : `${text.slice(0, 280)}…`}{" "}
      <button type="button" className="text-xs text-blue-700" onClick={() => setAll((a) => !a)}>
        {all ? "Collapse" : `Show all ${text.length} chars`}
      </button>
    </span>
  );
}

export function RequestTree({
  label,
  value,
  depth = 0,
  open,
}: {
  label: string;
  value: Json;
  depth?: number;
  open?: boolean;
}) {
  const [isOpen, setOpen] = useState(open ?? depth < 5);
  const media = mediaOf(value);
  if (typeof value === "string" && media) {
    return (
      <div className="text-xs">
        <span className="font-mono text-gray-500">{label}: </span>
        <Media media={media} label={label} />
      </div>
    );
  }
  if (Array.isArray(value) || isObject(value)) {
    const entries: Array<[string, Json, boolean | undefined]> = Array.isArray(value)
      ? value.map((item, i) =>
          NAMED_LISTS.has(label) && isObject(item) && typeof item.name === "string"
            ? [item.name, item, false]
            : [`[${i}]`, item, undefined],
        )
      : Object.entries(value).map(([k, v]) => [k, v, undefined]);
    const n = entries.length;
    const summary = Array.isArray(value)
      ? `array · ${n} item${n === 1 ? "" : "s"}`
      : `object · ${n} key${n === 1 ? "" : "s"}`;
    return (
      <div className="text-xs">
        <button type="button" className="font-mono" aria-expanded={isOpen} onClick={() => setOpen((o) => !o)}>
          {isOpen ? "▾" : "▸"} {label} <span className="text-gray-500">{summary}</span>
        </button>
        {media && <Media media={media} label={label} />}
        {isOpen && (
          <div className="ml-4 border-l pl-2">
            {entries.map(([key, item, start]) => (
              <RequestTree key={key} label={key} value={item} depth={depth + 1} open={start} />
            ))}
          </div>
        )}
      </div>
    );
  }
  return (
    <div className="text-xs">
      <span className="font-mono text-gray-500">{label}: </span>
      {typeof value === "string" ? (
        <LongText label={label} text={value} />
      ) : (
        <span>{value === null ? "null" : String(value)}</span>
      )}
    </div>
  );
}
