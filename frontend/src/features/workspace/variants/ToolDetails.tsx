import type { ReactNode } from "react";
import type { AgentEvent } from "../types";
import { ClampedText } from "./ClampedText";
import { StreamingCodeView } from "./StreamingCodeView";
import { isUsableAsset, jsonDump, list, member, record, text, toolError, type Loose } from "./agentEvents";

const label = "text-[11px] font-medium uppercase tracking-wide text-zinc-500";
const card = "rounded-md border border-zinc-200 p-2 dark:border-zinc-700";

function Picture({ src, alt, className = "" }: { src: string | null; alt: string; className?: string }) {
  if (!src)
    return (
      <div
        className={`flex items-center justify-center bg-zinc-100 text-xs text-zinc-500 dark:bg-zinc-800 ${className}`}
      >
        Failed
      </div>
    );
  return <img src={src} alt={alt} loading="lazy" className={`rounded ${className}`} />;
}

function Missing({ word = "Missing" }: { word?: string }) {
  return (
    <div className="flex h-20 items-center justify-center bg-zinc-100 text-xs text-zinc-500 dark:bg-zinc-800">
      {word}
    </div>
  );
}

function Dump({ title, value }: { title: string; value: unknown }) {
  return (
    <div>
      <div className={label}>{title}</div>
      <pre className="max-h-48 overflow-auto whitespace-pre-wrap break-all rounded bg-zinc-50 p-2 font-mono text-[11px] dark:bg-zinc-800">
        {jsonDump(value)}
      </pre>
    </div>
  );
}

const entries = (value: unknown): Loose[] => (list(value) ?? []).map((v) => record(v) ?? {});
const texts = (value: unknown): string[] =>
  (list(value) ?? []).filter((v): v is string => typeof v === "string");

function Halves({
  before,
  after,
  checker,
}: {
  before: string | null;
  after: string | null;
  checker?: boolean;
}) {
  return (
    <div className="grid grid-cols-2 gap-2">
      <div>
        <div className={label}>Before</div>
        {before ? <img src={before} alt="Before" loading="lazy" className="rounded" /> : <Missing />}
      </div>
      <div>
        <div className={label}>After</div>
        {after ? (
          <div className={checker ? "checkerboard rounded" : ""}>
            <img src={after} alt="After" loading="lazy" className="rounded" />
          </div>
        ) : (
          <Missing word="Failed" />
        )}
      </div>
    </div>
  );
}

function ExtractResults({ assets }: { assets: Loose[] }) {
  return (
    <>
      {assets.map((asset, i) => {
        const picture = text(asset.public_url) || text(asset.data_url) || null;
        const box = list(asset.box_2d)?.filter((n) => typeof n === "number");
        return (
          <div key={i} className={`${card} grid grid-cols-2 gap-2 text-xs`}>
            <div>
              <div className={label}>Extracted crop</div>
              {picture ? (
                <img
                  src={picture}
                  alt={`Asset ${i + 1}`}
                  loading="lazy"
                  className="max-h-48 object-contain"
                />
              ) : (
                <Missing />
              )}
            </div>
            <dl className="space-y-1">
              <dt className={label}>Requested asset</dt>
              <dd>{text(asset.description) ?? `Asset ${i + 1}`}</dd>
              {text(asset.public_url) && (
                <>
                  <dt className={label}>Public URL</dt>
                  <dd className="break-all font-mono">{text(asset.public_url)}</dd>
                </>
              )}
              <dt className={label}>Status</dt>
              <dd>{text(asset.status) ?? (picture ? "ok" : "missing")}</dd>
              <dt className={label}>Source image</dt>
              <dd>{typeof asset.image_index === "number" ? asset.image_index : "-"}</dd>
              <dt className={label}>Bounding box</dt>
              <dd>[{box && box.length > 0 ? box.join(", ") : "No box"}]</dd>
            </dl>
          </div>
        );
      })}
    </>
  );
}

function Pill({ children, tone = "grey" }: { children: ReactNode; tone?: "grey" | "green" | "red" }) {
  const colours = {
    grey: "bg-zinc-100 text-zinc-600",
    green: "bg-green-100 text-green-700",
    red: "bg-red-100 text-red-700",
  };
  return <span className={`rounded-full px-2 py-0.5 text-[11px] ${colours[tone]}`}>{children}</span>;
}

const ratio = (value: unknown) => text(value) ?? "match input";

function ImageGrid({ urls, first }: { urls: string[]; first?: string }) {
  return (
    <div className="grid grid-cols-3 gap-1">
      {urls.map((url, i) => (
        <figure key={i}>
          <img src={url} alt="" loading="lazy" className="rounded" />
          <figcaption className="text-[10px] text-zinc-500">
            {i === 0 && first ? first : `Reference ${first ? i : i + 1}`}
          </figcaption>
        </figure>
      ))}
    </div>
  );
}

function perTool(event: AgentEvent, variantCode: string, running: boolean): ReactNode {
  const { input, output } = event;
  switch (event.toolName) {
    case "create_file":
      return variantCode ? <StreamingCodeView code={variantCode} running={running} /> : null;
    case "edit_file":
      return entries(member(output, "edits")).map((edit, i) => {
        const replaced = typeof edit.replaced === "number" ? edit.replaced : null;
        return (
          <div key={i} className={`${card} space-y-1 text-xs`}>
            <div className="font-medium">Edit {i + 1}</div>
            <div className={label}>Old</div>
            <pre className="whitespace-pre-wrap break-all bg-red-50 p-1 font-mono dark:bg-red-950">
              {text(edit.old_text)}
            </pre>
            <div className={label}>New</div>
            <pre className="whitespace-pre-wrap break-all bg-green-50 p-1 font-mono dark:bg-green-950">
              {text(edit.new_text)}
            </pre>
            {replaced !== null && (
              <div className="text-zinc-500">
                Replaced {replaced} time{replaced === 1 ? "" : "s"}
              </div>
            )}
          </div>
        );
      });
    case "generate_images":
      if (running)
        return texts(member(input, "prompts")).map((prompt, i) => (
          <p key={i} className="text-xs">
            {prompt}
          </p>
        ));
      return entries(member(output, "images")).map((image, i) => (
        <div key={i} className="flex gap-2 text-xs">
          <Picture
            src={text(image.url)}
            alt={text(image.prompt) ?? `Generated image ${i + 1}`}
            className="aspect-square w-1/2"
          />
          <p className="flex-1">{text(image.prompt)}</p>
        </div>
      ));
    case "remove_backgrounds":
      if (running)
        return texts(member(input, "image_urls")).map((url, i) => (
          <img key={i} src={url} alt="" loading="lazy" className="w-full rounded" />
        ));
      return entries(member(output, "images")).map((image, i) => (
        <Halves key={i} before={text(image.image_url)} after={text(image.result_url)} checker />
      ));
    case "edit_images":
      if (running)
        return entries(member(input, "edits")).map((edit, i) => (
          <div key={i} className={`${card} space-y-1`}>
            <div className="flex items-center gap-2 text-xs font-medium">
              Edit {i + 1} <Pill>{ratio(edit.aspect_ratio)}</Pill>
            </div>
            <ClampedText key={text(edit.prompt) ?? ""} text={text(edit.prompt) ?? ""} />
            <ImageGrid urls={texts(edit.image_urls)} first="Main image" />
          </div>
        ));
      return entries(member(output, "images")).map((image, i) => {
        const urls = texts(image.image_urls);
        const result = text(image.result_url);
        const done = image.status === "ok" && result !== null;
        return (
          <div key={i} className={`${card} space-y-1`}>
            <div className="flex items-center gap-2 text-xs font-medium">
              Edit {i + 1} <Pill>{ratio(image.aspect_ratio)}</Pill>
              <Pill tone={done ? "green" : "red"}>{done ? "Complete" : "Failed"}</Pill>
            </div>
            <ClampedText key={text(image.prompt) ?? ""} text={text(image.prompt) ?? ""} />
            <Halves before={urls[0] ?? null} after={result} />
            {urls.length > 1 && (
              <div>
                <div className={label}>Reference images</div>
                <ImageGrid urls={urls.slice(1)} />
              </div>
            )}
            {text(image.error) && (
              <p className="rounded bg-red-50 p-1 text-xs text-red-700 dark:bg-red-950">
                {text(image.error)}
              </p>
            )}
            {done && (
              <div className="text-xs">
                <div className={label}>Result URL</div>
                <div className="break-all font-mono">{result}</div>
              </div>
            )}
          </div>
        );
      });
    case "save_assets":
      if (running)
        return texts(member(input, "asset_ids")).map((id, i) => (
          <div key={i} className="text-xs">
            <div className={label}>Asset ID</div>
            <div className="font-mono">{id}</div>
          </div>
        ));
      return entries(member(output, "images")).map((image, i) => (
        <div key={i} className="grid grid-cols-2 gap-2 text-xs">
          <div>
            <div className={label}>Saved asset</div>
            <Picture src={text(image.public_url)} alt={text(image.asset_id) ?? ""} className="h-20" />
          </div>
          <div>
            <div className={label}>Permanent URL</div>
            <div className="break-all font-mono">{text(image.public_url)}</div>
          </div>
        </div>
      ));
    case "extract_assets":
      if (running)
        return texts(member(input, "asset_descriptions")).map((description, i) => (
          <div key={i} className="text-xs">
            <div className={label}>Asset {i + 1}</div>
            <div>{description}</div>
          </div>
        ));
      return <ExtractResults assets={entries(member(output, "assets"))} />;
    case "screenshot_preview": {
      if (running) return <p className="text-xs">Rendering desktop and mobile previews...</p>;
      const shots = entries(member(output, "screenshots"));
      return (
        <div className="grid gap-2 sm:grid-cols-2">
          {(["desktop", "mobile"] as const).map((viewport) => {
            const url = text(shots.find((s) => s.viewport === viewport)?.image_url);
            return (
              <div key={viewport}>
                <div className={`${label} capitalize`}>{viewport}</div>
                <div className="max-h-96 overflow-auto">
                  {url ? <img src={url} alt={viewport} loading="lazy" /> : <Missing />}
                </div>
              </div>
            );
          })}
        </div>
      );
    }
    case undefined:
      return (
        <>
          {input !== undefined && <Dump title="Input" value={input} />}
          {output !== undefined && <Dump title="Output" value={output} />}
        </>
      );
    default:
      return null;
  }
}

/** What a tool step did, from the members the backend sent; missing data removes only its part. */
export function ToolDetails({ event, variantCode = "" }: { event: AgentEvent; variantCode?: string }) {
  if (event.input === undefined && event.output === undefined) return null;
  const error = toolError(event);
  const running = event.status === "running";
  if (error !== null) {
    const usable =
      event.toolName === "extract_assets"
        ? entries(member(event.output, "assets")).filter(isUsableAsset)
        : [];
    return (
      <div className="space-y-2">
        <div className="rounded bg-red-50 p-2 text-xs text-red-800 dark:bg-red-950 dark:text-red-200">
          <div className="font-semibold">Error</div>
          <p className="whitespace-pre-wrap break-all">{error}</p>
          {event.input !== undefined && <Dump title="Input" value={event.input} />}
        </div>
        {usable.length > 0 && <ExtractResults assets={usable} />}
      </div>
    );
  }
  return <div className="space-y-2">{perTool(event, variantCode, running)}</div>;
}
