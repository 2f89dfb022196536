import { ChevronDown, ChevronRight } from "lucide-react";
import { useState } from "react";
import { BusyDots } from "./BusyDots";
import { AgentEventView } from "./AgentEventView";
import type { ActivityContext } from "./ActivityBlocks";
import { formatSpan, groupSteps, runLabel } from "./agentEvents";
import { isFinished, optionStart } from "./variantRules";
import { useClock } from "./useClock";

/** What the backend's agent did for the selected option of the latest version. */
export function AgentTimeline({ head, variant, appState, isLatest }: ActivityContext) {
  const [openRuns, setOpenRuns] = useState<ReadonlySet<string>>(new Set());
  const now = useClock(appState === "CODING");
  if (!isLatest || variant.agentEvents.length === 0) return null;
  const codeFor = (toolName?: string) => (toolName === "create_file" ? variant.code : undefined);

  if (!isFinished(variant)) {
    const elapsed = formatSpan(optionStart(variant, head), now) || "--";
    return (
      <section aria-label="生成过程" className="space-y-1">
        <div className="flex items-center justify-between rounded-lg bg-violet-50 px-3 py-2 text-sm text-violet-800 dark:bg-violet-950 dark:text-violet-200">
          <span className="flex items-center gap-2">
            <BusyDots />
            生成中…
          </span>
          <span className="tabular-nums">已用时 {elapsed}</span>
        </div>
        {/* Event ids are unique within one option only. */}
        {variant.agentEvents.map((event) => (
          <AgentEventView
            key={`${head.hash}:${head.selectedVariantIndex}:${event.id}`}
            event={event}
            variantCode={codeFor(event.toolName)}
          />
        ))}
      </section>
    );
  }

  const option = head.selectedVariantIndex;
  return (
    <section aria-label="生成过程" className="space-y-1">
      {groupSteps(variant.agentEvents).map((group) => {
        if (group.kind === "assistant")
          return <AgentEventView key={`${head.hash}:${option}:${group.event.id}`} event={group.event} />;
        const key = `${head.hash}:${option}:${group.events[0].id}`;
        const open = openRuns.has(key);
        const Chevron = open ? ChevronDown : ChevronRight;
        const toggle = () =>
          setOpenRuns((runs) => {
            const next = new Set(runs);
            if (open) next.delete(key);
            else next.add(key);
            return next;
          });
        return (
          <div key={key}>
            <button
              type="button"
              aria-expanded={open}
              onClick={toggle}
              className="flex w-full items-center gap-1 rounded px-1 py-1 text-left text-xs text-zinc-500 hover:bg-zinc-50 dark:hover:bg-zinc-800"
            >
              <Chevron size={14} aria-hidden />
              {runLabel(group.events)}
            </button>
            {open && (
              <div className="ml-3 border-l border-zinc-200 pl-2 dark:border-zinc-700">
                {group.events.map((event) => (
                  <AgentEventView key={event.id} event={event} variantCode={codeFor(event.toolName)} />
                ))}
              </div>
            )}
          </div>
        );
      })}
    </section>
  );
}
