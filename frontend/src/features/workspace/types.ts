/** Records of the generator's project model. */

export type AppState = "INITIAL" | "CODING" | "CODE_READY";

export type InputMode = "image" | "video" | "text";

export type CommitType = "ai_create" | "ai_edit" | "code_create";

export type VariantStatus = "generating" | "complete" | "error";

export type AgentEventType = "thinking" | "assistant" | "tool";

export type AgentEventStatus = "running" | "complete" | "error";

export interface HistoryMessage {
  role: "user" | "assistant";
  text: string;
  imageAssetIds: string[];
  videoAssetIds: string[];
}

/** The request form of a history entry: asset ids replaced by their URLs. */
export interface WireHistoryMessage {
  role: "user" | "assistant";
  text: string;
  images: string[];
  videos: string[];
}

export interface PromptAsset {
  id: string;
  type: "image" | "video";
  dataUrl: string;
}

export interface Prompt {
  text: string;
  images: string[];
  videos: string[];
  fullText?: string;
  selectedElementHtml?: string;
}

/** What a version was made from: its prompt, and for a create its asset-extraction choice. */
export interface CommitInputs extends Prompt {
  /** A create's choice as sent ("image": the user's, "video": false); absent for edits and text. */
  isAssetExtractionEnabled?: boolean;
}

export interface AgentEvent {
  id: string;
  type: AgentEventType;
  status: AgentEventStatus;
  toolName?: string;
  input?: unknown;
  output?: unknown;
  content: string;
  startedAt: number;
  endedAt?: number;
}

export interface Variant {
  code: string;
  history: HistoryMessage[];
  status: VariantStatus;
  errorMessage?: string;
  model?: string;
  requestStartedAt: number;
  completedAt?: number;
  agentEvents: AgentEvent[];
}

export interface Commit {
  hash: string;
  parentHash: string | null;
  type: CommitType;
  inputs: CommitInputs | null;
  variants: Variant[];
  selectedVariantIndex: number;
  isCommitted: boolean;
  dateCreated: number;
}

/**
 * The element picked in the preview. The previewed document runs in a sandboxed frame, so the page
 * never holds its nodes: the frame's helper script describes the pick instead.
 */
export interface SelectedElement {
  /** The element's outerHTML as rendered. */
  html: string;
  /** Its tag name in lower case. */
  tagName: string;
  /**
   * The location path, outermost first and the element last: each entry the lower-case tag name
   * followed by "." and each of its first three class names; at most six entries, the html element
   * not included.
   */
  path: string[];
  /** How many elements of the document share the same tag name and exactly the same outerHTML. */
  sameMarkupCount: number;
  /** The element's position among those, in document order, counting from 1. */
  sameMarkupPosition: number;
  /**
   * The loaded document it was picked in. The pick counts as still attached while the preview
   * frame still shows that document.
   */
  documentId: string;
}
