import type { ReactNode } from "react";
import { EvalsLightbox } from "./EvalsLightbox";
import { EvalsMarkdown } from "./EvalsMarkdown";
import { formatDuration, formatUsd } from "./format";
import { RequestTree } from "./RequestTree";
import { boxOpen, buildTimeline, usageLine, type Expansion, type RunEvent } from "./timeline";
import { ToolIcon, ToolSummary } from "./ToolSummary";

function Box({
  title,
  open,
  tone,
  children,
}: {
  title: ReactNode;
  open: boolean;
  tone?: "error";
  children: ReactNode;
}) {
  return (
    <details open={open} className={`my-1 rounded border p-1 ${tone === "error" ? "bg-red-50" : "bg-white"}`}>
      <summary className="cursor-pointer text-xs font-medium">{title}</summary>
      <div className="p-1">{children}</div>
    </details>
  );
}

export function RunTimeline({
  events,
  view,
  expansion,
  epoch,
}: {
  events: RunEvent[];
  view: "readable" | "raw";
  expansion: Expansion;
  epoch: number;
}) {
  const { steps, runEnd } = buildTimeline(events);
  if (steps.length === 0 && !runEnd) return <p>No timeline events recorded for this run.</p>;
  return (
    <EvalsLightbox>
      <div key={epoch}>
        {steps.map((s) => {
          const usage = s.end?.usage as Record<string, unknown> | undefined;
          const head = [
            `Step ${s.step}`,
            String(s.start?.api_model_name ?? ""),
            formatUsd(usage?.cost_usd as number | undefined),
            formatDuration(usage?.duration_ms as number | undefined),
            usageLine(usage),
          ];
          const thinking = typeof s.end?.thinking_text === "string" ? s.end.thinking_text : "";
          const thinkingMs = Number(usage?.thinking_ms ?? 0);
          const answer = typeof s.end?.assistant_text === "string" ? s.end.assistant_text : "";
          return (
            <section key={s.step} className="my-2 rounded border p-2" data-testid="timeline-step">
              <h3 className="text-sm font-semibold">{head.filter(Boolean).join(" · ")}</h3>
              {view === "raw" && s.start && (
                <Box title="LLM request (full payload)" open={boxOpen(expansion)}>
                  <RequestTree label="request" value={s.start.request} />
                </Box>
              )}
              {thinking && (
                <Box
                  title={`${thinkingMs > 0 ? `Thought for ${formatDuration(thinkingMs)}` : "Thinking"} · ${thinking.length} chars`}
                  open={boxOpen(expansion)}
                >
                  <EvalsMarkdown>{thinking}</EvalsMarkdown>
                </Box>
              )}
              {s.tools.map((t) => (
                <Box
                  key={t.id}
                  tone={t.end?.ok === false ? "error" : undefined}
                  open={boxOpen(expansion, t.name)}
                  title={
                    <>
                      <ToolIcon name={t.name} />{" "}
                      {`${t.name}${t.end ? ` · ${formatDuration(t.end.duration_ms as number | undefined)}` : ""}${t.end?.ok === false ? " · error" : ""}`}
                    </>
                  }
                >
                  {!t.end ? (
                    <p>No result recorded (run may have been interrupted).</p>
                  ) : view === "readable" ? (
                    <ToolSummary tool={t} />
                  ) : (
                    <>
                      <RequestTree label="input" value={t.start?.arguments ?? null} open />
                      <RequestTree label="output" value={t.end.result ?? t.end.summary ?? null} open />
                    </>
                  )}
                </Box>
              ))}
              {answer && (
                <Box title={`Response · ${answer.length} chars`} open={boxOpen(expansion)}>
                  <EvalsMarkdown>{answer}</EvalsMarkdown>
                </Box>
              )}
              {!s.end && (
                <p className="text-amber-700">
                  LLM call did not complete (run failed or is still in flight).
                </p>
              )}
            </section>
          );
        })}
        {runEnd && (
          <p className={runEnd.status === "completed" ? "text-green-700" : "text-red-700"}>
            Run {String(runEnd.status)} · total{" "}
            {formatDuration(runEnd.total_duration_ms as number | undefined)}
            {runEnd.error ? ` ${String(runEnd.error)}` : ""}
          </p>
        )}
      </div>
    </EvalsLightbox>
  );
}
