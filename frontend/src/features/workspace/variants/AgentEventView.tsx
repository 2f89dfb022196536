import {
  BookmarkCheck,
  Camera,
  ChevronDown,
  ChevronRight,
  FilePlus,
  Files,
  Image,
  Lightbulb,
  MessageSquare,
  Scan,
  Scissors,
  SquarePen,
  type LucideIcon,
} from "lucide-react";
import { useState } from "react";
import type { AgentEvent } from "../types";
import { SafeMarkdown } from "./SafeMarkdown";
import { ToolDetails } from "./ToolDetails";
import { agentEventLabel } from "./agentEvents";
import { useSharedBeat } from "./useSharedBeat";

const TOOL_ICONS: Record<string, [LucideIcon, string]> = {
  create_file: [FilePlus, "text-indigo-500"],
  edit_file: [SquarePen, "text-purple-500"],
  generate_images: [Image, "text-pink-500"],
  remove_backgrounds: [Scissors, "text-teal-500"],
  edit_images: [Image, "text-violet-500"],
  retrieve_option: [Files, "text-slate-500"],
  save_assets: [BookmarkCheck, "text-emerald-500"],
  extract_assets: [Scan, "text-orange-500"],
  screenshot_preview: [Camera, "text-cyan-500"],
};

export function agentEventIcon(event: AgentEvent): [LucideIcon, string] {
  if (event.type === "thinking") return [Lightbulb, "text-yellow-500"];
  if (event.type === "assistant") return [MessageSquare, "text-blue-500"];
  return (
    (event.toolName && Object.hasOwn(TOOL_ICONS, event.toolName) && TOOL_ICONS[event.toolName]) || [
      FilePlus,
      "text-zinc-400",
    ]
  );
}

/** One step of the agent's work: a message, or a button that opens what the step did. */
export function AgentEventView({ event, variantCode }: { event: AgentEvent; variantCode?: string }) {
  const [userOpen, setUserOpen] = useState(false);
  const running = event.status === "running";
  const beat = useSharedBeat<HTMLSpanElement>(running && event.type !== "assistant");
  if (event.type === "assistant") return event.content ? <SafeMarkdown>{event.content}</SafeMarkdown> : null;

  // A running tool shows its work while it runs; a running thought stays closed until opened.
  const open = userOpen || (running && event.type !== "thinking");
  const [Icon, colour] = agentEventIcon(event);
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <div>
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setUserOpen(!userOpen)}
        className="flex w-full items-center gap-2 rounded px-1 py-1 text-left text-xs text-zinc-700 hover:bg-zinc-50 dark:text-zinc-200 dark:hover:bg-zinc-800"
      >
        <Icon size={14} aria-hidden className={colour} />
        <span ref={beat} className={`flex-1 ${running ? "label-shimmer" : ""}`}>
          {agentEventLabel(event)}
        </span>
        <Chevron size={14} aria-hidden className="text-zinc-400" />
      </button>
      {open && (
        <div className="ml-5 mt-1">
          {event.type === "thinking" ? (
            <SafeMarkdown>{event.content}</SafeMarkdown>
          ) : (
            <ToolDetails event={event} variantCode={variantCode} />
          )}
        </div>
      )}
    </div>
  );
}
