import type { ReactNode } from "react";
import { EvalsPicture } from "./EvalsLightbox";

export type Json = Record<string, unknown>;

export const text = (v: unknown) => (typeof v === "string" ? v : "");
export const list = (v: unknown): Json[] =>
  Array.isArray(v) ? v.filter((x): x is Json => typeof x === "object" && x !== null) : [];

/** A picture of `url`, or the word for its absence. */
export function Pic({ url, alt, absent }: { url: unknown; alt: string; absent: string }) {
  return text(url) ? (
    <EvalsPicture src={text(url)} text={alt} className="max-h-40 rounded border" />
  ) : (
    <span className="text-red-700">{absent}</span>
  );
}

export const Label = ({ children }: { children: ReactNode }) => (
  <span className="text-xs font-medium text-gray-500">{children}</span>
);

export function EditImage({ edit, n }: { edit: Json; n: number }) {
  const urls = Array.isArray(edit.image_urls) ? edit.image_urls.filter((u) => typeof u === "string") : [];
  const [main, ...references] = urls as string[];
  return (
    <div className="border-t py-1">
      <p className="font-medium">
        Edit {n} <span className="text-gray-500">{text(edit.aspect_ratio) || "match_input_image"}</span>
      </p>
      <Label>Prompt</Label>
      <p>{text(edit.prompt)}</p>
      <div className="flex flex-wrap gap-3">
        <div>
          <Label>Main image</Label>
          <Pic url={main} alt={`Edit ${n} main image`} absent="Missing" />
        </div>
        <div>
          <Label>Edited image</Label>
          <Pic url={edit.result_url} alt={`Edit ${n} edited image`} absent="Failed" />
        </div>
      </div>
      {references.length > 0 && (
        <>
          <Label>Reference images</Label>
          <div className="flex flex-wrap gap-2">
            {references.map((u, i) => (
              <Pic key={i} url={u} alt={`Edit ${n} reference ${i + 1}`} absent="Missing" />
            ))}
          </div>
        </>
      )}
      {text(edit.error) && <p className="text-red-700">{text(edit.error)}</p>}
      {text(edit.result_url) && (
        <p className="break-all text-xs">
          <Label>Result URL</Label> {text(edit.result_url)}
        </p>
      )}
    </div>
  );
}
