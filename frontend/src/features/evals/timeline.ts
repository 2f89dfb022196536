/** The agent-run events gathered per step, as the timeline shows them. */

export type RunEvent = Record<string, unknown> & { type?: string };

export interface ToolEntry {
  id: string;
  name: string;
  start?: RunEvent;
  end?: RunEvent;
}

export interface Step {
  step: number;
  start?: RunEvent;
  end?: RunEvent;
  tools: ToolEntry[];
}

export function buildTimeline(events: RunEvent[]): { steps: Step[]; runEnd?: RunEvent } {
  const steps = new Map<number, Step>();
  let runEnd: RunEvent | undefined;
  for (const e of events) {
    if (e.type === "run_end") {
      runEnd = e;
      continue;
    }
    if (typeof e.step !== "number") continue;
    let s = steps.get(e.step);
    if (!s) {
      s = { step: e.step, tools: [] };
      steps.set(e.step, s);
    }
    if (e.type === "llm_call_start") s.start = e;
    else if (e.type === "llm_call_end") s.end = e;
    else if (e.type === "tool_call_start" || e.type === "tool_call_end") {
      const id = String(e.tool_event_id ?? "");
      let tool = s.tools.find((t) => t.id === id);
      if (!tool) {
        tool = { id, name: typeof e.name === "string" && e.name ? e.name : "unknown_tool" };
        s.tools.push(tool);
      }
      if (e.type === "tool_call_start") tool.start = e;
      else tool.end = e;
    }
  }
  return { steps: [...steps.values()].sort((a, b) => a.step - b.step), runEnd };
}

export type Expansion = "expanded" | "best" | "collapsed";

/** Whether a box starts open under an expansion; tool boxes carry their tool's name. */
export function boxOpen(expansion: Expansion, toolName?: string): boolean {
  if (expansion === "expanded") return true;
  if (expansion === "collapsed") return false;
  return toolName !== "create_file" && toolName !== "edit_file";
}

export function usageLine(usage: Record<string, unknown> | undefined): string {
  if (!usage) return "no usage";
  const n = (v: unknown) => (typeof v === "number" ? v : 0);
  const parts = [`in ${n(usage.input)}`, `out ${n(usage.output)}`, `cr ${n(usage.cache_read)}`];
  if (n(usage.cache_write) > 0) parts.push(`cw ${n(usage.cache_write)}`);
  return parts.join(" · ");
}
