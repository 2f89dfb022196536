import { newId } from "@/shared/lib/id";
import type { HistoryMessage, PromptAsset, WireHistoryMessage } from "../types";
import { copyHistory, useProjectStore, type NewCommit } from "./projectStore";

export { copyHistory };

/** A new, uncommitted version made now, showing its first option. */
export function createCommit(
  fields: Pick<NewCommit, "type" | "parentHash" | "inputs" | "variants">,
): NewCommit {
  return { ...fields, hash: newId(), isCommitted: false, dateCreated: Date.now(), selectedVariantIndex: 0 };
}

/** One asset id per non-empty URL, in order; a URL already known for this type keeps its id. */
export function registerPromptAssets(type: PromptAsset["type"], urls: readonly string[]): string[] {
  const byUrl = new Map<string, string>();
  for (const asset of Object.values(useProjectStore.getState().assetsById)) {
    if (asset.type === type) byUrl.set(asset.dataUrl, asset.id);
  }
  const ids: string[] = [];
  const added: PromptAsset[] = [];
  for (const raw of urls) {
    const url = raw.trim();
    if (!url) continue;
    let id = byUrl.get(url);
    if (!id) {
      id = newId();
      byUrl.set(url, id);
      added.push({ id, type, dataUrl: url });
    }
    ids.push(id);
  }
  useProjectStore.getState().upsertPromptAssets(added);
  return ids;
}

export function userMessage(
  text: string,
  imageAssetIds: string[] = [],
  videoAssetIds: string[] = [],
): HistoryMessage {
  return { role: "user", text, imageAssetIds: [...imageAssetIds], videoAssetIds: [...videoAssetIds] };
}

export function assistantMessage(text: string): HistoryMessage {
  return { role: "assistant", text, imageAssetIds: [], videoAssetIds: [] };
}

/** The request form of a history; ids whose asset is missing or has no URL are left out. */
export function toWireHistory(history: readonly HistoryMessage[]): WireHistoryMessage[] {
  const assets = useProjectStore.getState().assetsById;
  const urls = (ids: readonly string[]) =>
    ids.map((id) => assets[id]?.dataUrl ?? "").filter((url) => url !== "");
  return history.map((m) => ({
    role: m.role,
    text: m.text,
    images: urls(m.imageAssetIds),
    videos: urls(m.videoAssetIds),
  }));
}
