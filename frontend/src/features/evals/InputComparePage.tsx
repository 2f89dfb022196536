import { useState } from "react";
import { EvalsPage } from "./EvalsNavBar";
import { evalsRequest } from "./api";

interface Comparison {
  common_prefix_items: number;
  left_item_count: number;
  right_item_count: number;
  difference: {
    path: string;
    left_summary: string;
    right_summary: string;
    left_value: unknown;
    right_value: unknown;
  } | null;
  formatted: string;
}

const PLACEHOLDER = JSON.stringify(
  { input: [{ role: "system", content: "You are a helpful assistant." }] },
  null,
  2,
);

export function InputComparePage() {
  const [left, setLeft] = useState("");
  const [right, setRight] = useState("");
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState("");
  const [result, setResult] = useState<Comparison | null>(null);

  async function compare() {
    if (!left.trim() || !right.trim()) {
      setMessage("Paste both JSON payloads before comparing.");
      return;
    }
    setBusy(true);
    setMessage("");
    try {
      setResult(
        await evalsRequest<Comparison>("/openai-input-compare", {
          method: "POST",
          body: { left_json: left, right_json: right },
          fallbackMessage: "Compare request failed.",
        }),
      );
    } catch (error) {
      setResult(null);
      const status = (error as { status?: number }).status;
      setMessage(status !== undefined && error instanceof Error ? error.message : "Compare request failed.");
    } finally {
      setBusy(false);
    }
  }

  return (
    <EvalsPage title="OpenAI Input Compare">
      <p className="mb-2 text-sm text-gray-600">
        Paste either a whole OpenAI request or only its input array on each side.
      </p>
      <div className="grid grid-cols-2 gap-4">
        {(
          [
            ["Left JSON", "Request A", left, setLeft],
            ["Right JSON", "Request B", right, setRight],
          ] as const
        ).map(([label, hint, value, set]) => (
          <label key={label} className="text-sm">
            <span className="font-medium">{label}</span> <span className="text-gray-500">{hint}</span>
            <textarea
              aria-label={label}
              className="mt-1 h-64 w-full rounded border p-2 font-mono text-xs"
              placeholder={PLACEHOLDER}
              value={value}
              onChange={(e) => set(e.target.value)}
            />
          </label>
        ))}
      </div>
      <div className="my-3 flex items-center gap-3">
        <button
          type="button"
          disabled={busy}
          onClick={() => void compare()}
          className="rounded bg-blue-600 px-4 py-2 text-white disabled:opacity-50"
        >
          {busy ? "Comparing..." : "Compare Inputs"}
        </button>
        {message && <span className="text-sm text-red-700">{message}</span>}
      </div>
      {result && (
        <div className="space-y-3 text-sm">
          <div className="grid grid-cols-3 gap-3">
            <div className="rounded border bg-white p-2">
              <div className="font-medium">Shared Prefix</div>
              <div className="text-xl">{result.common_prefix_items}</div>
              <div className="text-xs text-gray-500">
                Top-level input items that match exactly before divergence.
              </div>
            </div>
            <div className="rounded border bg-white p-2">
              <div className="font-medium">Left Items</div>
              <div className="text-xl">{result.left_item_count}</div>
            </div>
            <div className="rounded border bg-white p-2">
              <div className="font-medium">Right Items</div>
              <div className="text-xl">{result.right_item_count}</div>
            </div>
          </div>
          <div className="rounded border bg-white p-2">
            <h2 className="font-semibold">First Difference</h2>
            {result.difference ? (
              <dl>
                <dt>Path</dt>
                <dd className="font-mono">{result.difference.path}</dd>
                <dt>Left Summary</dt>
                <dd>{result.difference.left_summary}</dd>
                <dt>Left Value</dt>
                <dd>
                  <pre className="overflow-auto text-xs">
                    {JSON.stringify(result.difference.left_value, null, 2)}
                  </pre>
                </dd>
                <dt>Right Summary</dt>
                <dd>{result.difference.right_summary}</dd>
                <dt>Right Value</dt>
                <dd>
                  <pre className="overflow-auto text-xs">
                    {JSON.stringify(result.difference.right_value, null, 2)}
                  </pre>
                </dd>
              </dl>
            ) : (
              <p>No difference found. Both inputs match exactly.</p>
            )}
          </div>
          <div className="rounded border bg-white p-2">
            <h2 className="font-semibold">Formatted Summary</h2>
            <pre className="whitespace-pre-wrap text-xs">{result.formatted}</pre>
          </div>
        </div>
      )}
    </EvalsPage>
  );
}
