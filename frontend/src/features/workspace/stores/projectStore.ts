import { create } from "zustand";
import type {
  AgentEvent,
  AgentEventStatus,
  Commit,
  HistoryMessage,
  InputMode,
  PromptAsset,
  Variant,
  VariantStatus,
} from "../types";
import { useAppStore } from "./appStore";

export interface ProjectStoreState {
  inputMode: InputMode;
  referenceImages: string[];
  initialPrompt: string;
  assetsById: Record<string, PromptAsset>;
  commits: Record<string, Commit>;
  head: string | null;
  latestCommitHash: string | null;
}

/** A version as given to `addCommit`: the options' defaults are filled in there. */
export type NewCommit = Omit<Commit, "variants"> & { variants: NewVariant[] };
export type NewVariant = Pick<Variant, "code"> & Partial<Omit<Variant, "code">>;

export type CodeAppends = ReadonlyMap<string, ReadonlyMap<number, string>>;

export type AgentEventPatch = Partial<Omit<AgentEvent, "id">>;

export interface ProjectStore extends ProjectStoreState {
  setInputMode: (mode: InputMode) => void;
  setReferenceImages: (images: string[]) => void;
  setInitialPrompt: (text: string) => void;
  upsertPromptAssets: (assets: PromptAsset[]) => void;
  resetPromptAssets: () => void;
  addCommit: (commit: NewCommit) => void;
  removeCommit: (hash: string) => void;
  resetCommits: () => void;
  appendCommitCode: (hash: string, index: number, text: string) => void;
  /** Many appends in one update: per version, per option, the text to append. */
  appendCommitCodes: (batch: CodeAppends) => void;
  setCommitCode: (hash: string, index: number, code: string) => void;
  appendVariantHistoryMessage: (hash: string, index: number, message: HistoryMessage) => void;
  updateSelectedVariantIndex: (hash: string, index: number) => void;
  updateVariantStatus: (hash: string, index: number, status: VariantStatus, errorMessage?: string) => void;
  resizeVariants: (hash: string, count: number) => void;
  setVariantModels: (hash: string, models: readonly unknown[]) => void;
  startAgentEvent: (hash: string, index: number, event: AgentEvent) => void;
  appendAgentEventContent: (hash: string, index: number, eventId: string, text: string) => void;
  finishAgentEvent: (hash: string, index: number, eventId: string, patch: AgentEventPatch) => void;
  setHead: (hash: string) => void;
  resetHead: () => void;
}

export const initialProjectState: ProjectStoreState = {
  inputMode: "image",
  referenceImages: [],
  initialPrompt: "",
  assetsById: {},
  commits: {},
  head: null,
  latestCommitHash: null,
};

type Target = "uncommitted" | "any";

/**
 * Replaces one version through `change`, copying only the path to it. Returning the version itself
 * (or the state, for a missing or committed version) leaves the store exactly as it was.
 */
function withCommit(
  state: ProjectStoreState,
  hash: string,
  target: Target,
  change: (commit: Commit) => Commit,
): ProjectStoreState | Partial<ProjectStoreState> {
  const commit = state.commits[hash];
  if (!commit || (target === "uncommitted" && commit.isCommitted)) return state;
  const next = change(commit);
  if (next === commit) return state;
  return { commits: { ...state.commits, [hash]: next } };
}

function withVariant(
  state: ProjectStoreState,
  hash: string,
  index: number,
  target: Target,
  change: (variant: Variant) => Variant,
): ProjectStoreState | Partial<ProjectStoreState> {
  return withCommit(state, hash, target, (commit) => {
    const variant = commit.variants[index];
    if (!variant) return commit;
    const next = change(variant);
    if (next === variant) return commit;
    const variants = commit.variants.slice();
    variants[index] = next;
    return { ...commit, variants };
  });
}

function withEvent(
  state: ProjectStoreState,
  hash: string,
  index: number,
  eventId: string,
  change: (event: AgentEvent) => AgentEvent,
): ProjectStoreState | Partial<ProjectStoreState> {
  return withVariant(state, hash, index, "uncommitted", (variant) => {
    const at = variant.agentEvents.findIndex((e) => e.id === eventId);
    if (at < 0) return variant;
    const agentEvents = variant.agentEvents.slice();
    agentEvents[at] = change(agentEvents[at]);
    return { ...variant, agentEvents };
  });
}

function sameIds(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((id, i) => id === b[i]);
}

function sameMessage(a: HistoryMessage, b: HistoryMessage): boolean {
  return (
    a.role === b.role &&
    a.text === b.text &&
    sameIds(a.imageAssetIds, b.imageAssetIds) &&
    sameIds(a.videoAssetIds, b.videoAssetIds)
  );
}

/** A copy of a history with fresh id lists, so that options never share lists. */
export function copyHistory(history: readonly HistoryMessage[]): HistoryMessage[] {
  return history.map((m) => ({
    ...m,
    imageAssetIds: [...m.imageAssetIds],
    videoAssetIds: [...m.videoAssetIds],
  }));
}

/** Present fields only: an absent field of a patch never blanks a stored one. */
function definedFields<T extends object>(fields: T): Partial<T> {
  return Object.fromEntries(Object.entries(fields).filter(([, v]) => v !== undefined)) as Partial<T>;
}

/** The newest version by creation time; among equal times the one stored last. */
function newestHash(commits: Record<string, Commit>): string | null {
  let newest: Commit | null = null;
  for (const commit of Object.values(commits)) {
    if (!newest || commit.dateCreated >= newest.dateCreated) newest = commit;
  }
  return newest?.hash ?? null;
}

/** The project: its versions, their options, and the assets the histories refer to. */
export const useProjectStore = create<ProjectStore>()((set, get) => ({
  ...initialProjectState,

  setInputMode: (inputMode) => set({ inputMode }),
  setReferenceImages: (referenceImages) => set({ referenceImages }),
  setInitialPrompt: (initialPrompt) => set({ initialPrompt }),

  upsertPromptAssets: (assets) =>
    set((s) => {
      if (assets.length === 0) return s;
      const assetsById = { ...s.assetsById };
      for (const asset of assets) assetsById[asset.id] = asset;
      return { assetsById };
    }),
  resetPromptAssets: () => set({ assetsById: {} }),

  addCommit: (given) =>
    set((s) => {
      const variants: Variant[] = given.variants.map((v) => ({
        ...v,
        history: v.history ?? [],
        requestStartedAt: v.requestStartedAt ?? given.dateCreated,
        status: v.status ?? "generating",
        agentEvents: [],
      }));
      const commits: Record<string, Commit> = {};
      for (const [hash, commit] of Object.entries(s.commits)) {
        commits[hash] = commit.isCommitted ? commit : { ...commit, isCommitted: true };
      }
      commits[given.hash] = { ...given, variants };
      return { commits, latestCommitHash: given.hash };
    }),

  // The latest becomes the newest remaining version, not the parent: an edit made from an older
  // version would otherwise hand "latest" back to that older version.
  removeCommit: (hash) =>
    set((s) => {
      if (!s.commits[hash]) return s;
      const commits = { ...s.commits };
      delete commits[hash];
      const latestCommitHash = s.latestCommitHash === hash ? newestHash(commits) : s.latestCommitHash;
      return { commits, latestCommitHash };
    }),

  resetCommits: () => set({ commits: {}, latestCommitHash: null }),

  appendCommitCode: (hash, index, text) =>
    set((s) =>
      text === "" ? s : withVariant(s, hash, index, "uncommitted", (v) => ({ ...v, code: v.code + text })),
    ),

  // One copy of the version map, of each touched version and option list, and of each touched
  // option: the cost follows the chunks, not the number of them nor the text received so far.
  appendCommitCodes: (batch) =>
    set((s) => {
      let commits: Record<string, Commit> | null = null;
      for (const [hash, parts] of batch) {
        const commit = s.commits[hash];
        if (!commit || commit.isCommitted) continue;
        let variants: Variant[] | null = null;
        for (const [index, text] of parts) {
          const variant = commit.variants[index];
          if (!variant || text === "") continue;
          variants ??= commit.variants.slice();
          variants[index] = { ...variant, code: variant.code + text };
        }
        if (!variants) continue;
        commits ??= { ...s.commits };
        commits[hash] = { ...commit, variants };
      }
      return commits ? { commits } : s;
    }),

  setCommitCode: (hash, index, code) =>
    set((s) => withVariant(s, hash, index, "uncommitted", (v) => (v.code === code ? v : { ...v, code }))),

  appendVariantHistoryMessage: (hash, index, message) =>
    set((s) =>
      withVariant(s, hash, index, "uncommitted", (v) => {
        const last = v.history[v.history.length - 1];
        if (last && sameMessage(last, message)) return v;
        return { ...v, history: [...v.history, ...copyHistory([message])] };
      }),
    ),

  updateSelectedVariantIndex: (hash, index) =>
    set((s) => {
      const commit = s.commits[hash];
      if (!commit) return s;
      if (commit.isCommitted)
        throw new Error("Attempted to update selected variant index of a committed commit");
      if (!commit.variants[index] || commit.selectedVariantIndex === index) return s;
      return { commits: { ...s.commits, [hash]: { ...commit, selectedVariantIndex: index } } };
    }),

  updateVariantStatus: (hash, index, status, errorMessage) =>
    set((s) =>
      withVariant(s, hash, index, "any", (v) => {
        const next: Variant = { ...v, status };
        if (status === "generating") delete next.completedAt;
        else next.completedAt = v.completedAt ?? Date.now();
        if (status === "error") next.errorMessage = errorMessage ?? "";
        else delete next.errorMessage;
        return next;
      }),
    ),

  // A count below one would leave a version without options and its selection at -1.
  resizeVariants: (hash, count) =>
    set((s) =>
      !Number.isInteger(count) || count < 1
        ? s
        : withCommit(s, hash, "any", (commit) => {
            if (commit.variants.length === count) return commit;
            const seed = commit.variants[0]?.history ?? [];
            const variants = commit.variants.slice(0, count);
            while (variants.length < count) {
              variants.push({
                code: "",
                history: copyHistory(seed),
                status: "generating",
                requestStartedAt: commit.dateCreated,
                agentEvents: [],
              });
            }
            return {
              ...commit,
              variants,
              selectedVariantIndex: Math.min(commit.selectedVariantIndex, count - 1),
            };
          }),
    ),

  setVariantModels: (hash, models) =>
    set((s) =>
      withCommit(s, hash, "uncommitted", (commit) => {
        let changed = false;
        const variants = commit.variants.map((v, i) => {
          const model = models[i];
          if (typeof model !== "string" || model === v.model) return v;
          changed = true;
          return { ...v, model };
        });
        return changed ? { ...commit, variants } : commit;
      }),
    ),

  startAgentEvent: (hash, index, event) =>
    set((s) =>
      withVariant(s, hash, index, "uncommitted", (v) => {
        const at = v.agentEvents.findIndex((e) => e.id === event.id);
        if (at < 0) return { ...v, agentEvents: [...v.agentEvents, event] };
        const stored = v.agentEvents[at];
        const merged: AgentEvent = {
          ...stored,
          ...definedFields(event),
          content: event.content ? event.content : stored.content,
          startedAt: stored.startedAt || event.startedAt,
        };
        const agentEvents = v.agentEvents.slice();
        agentEvents[at] = merged;
        return { ...v, agentEvents };
      }),
    ),

  appendAgentEventContent: (hash, index, eventId, text) =>
    set((s) =>
      text === "" ? s : withEvent(s, hash, index, eventId, (e) => ({ ...e, content: e.content + text })),
    ),

  finishAgentEvent: (hash, index, eventId, patch) =>
    set((s) =>
      withEvent(s, hash, index, eventId, (e) => {
        const status: AgentEventStatus = e.status !== "running" ? e.status : (patch.status ?? e.status);
        return { ...e, ...definedFields(patch), status, endedAt: e.endedAt ?? patch.endedAt };
      }),
    ),

  setHead: (hash) => {
    if (get().head === hash) return;
    useAppStore.getState().disableInSelectAndEditMode();
    set({ head: hash });
  },

  resetHead: () => set({ head: null }),
}));
