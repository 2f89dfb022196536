/** Display rules shared by the evaluation pages. */

export const PRUNE_MAX_AGE_DAYS = 7;

export function formatBytes(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 1024) return `${bytes} B`;
  const units = ["KB", "MB", "GB", "TB"];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value < 100 ? value.toFixed(1) : Math.round(value)} ${units[unit]}`;
}

export function formatUsd(value: number | null | undefined, decimals = 2): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return "—";
  if (value > 0 && value < 0.01) return "<$0.01";
  return `$${value.toFixed(decimals)}`;
}

export function formatDuration(ms: number | null | undefined): string {
  if (ms === null || ms === undefined || !Number.isFinite(ms)) return "—";
  if (ms < 1000) return `${Math.round(ms)}ms`;
  if (ms < 60000) return `${(ms / 1000).toFixed(1)}s`;
  return `${Math.floor(ms / 60000)}m ${Math.round((ms % 60000) / 1000)}s`;
}

export function formatTime(value: string | null | undefined): string {
  if (!value) return "";
  const time = new Date(value);
  return Number.isNaN(time.getTime()) ? value : time.toLocaleString();
}

export function plural(count: number, word: string): string {
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

export function providerChipClass(provider: string | undefined): string {
  switch (provider) {
    case "openai":
      return "bg-green-100 text-green-800";
    case "anthropic":
      return "bg-orange-100 text-orange-800";
    case "gemini":
      return "bg-sky-100 text-sky-800";
    default:
      return "bg-gray-100 text-gray-700";
  }
}

/**
 * Percentages of `counts` over `total` with `decimals` places whose shown values add up to 100
 * (largest remainder), so rounding never makes the parts disagree with the whole.
 */
export function roundedPercentages(counts: number[], total: number, decimals = 2): string[] {
  if (total <= 0) return counts.map(() => (0).toFixed(decimals));
  const scale = 10 ** decimals;
  const exact = counts.map((c) => (c / total) * 100 * scale);
  const floors = exact.map(Math.floor);
  let left =
    Math.round(counts.reduce((a, b) => a + b, 0) === total ? 100 * scale : exact.reduce((a, b) => a + b, 0)) -
    floors.reduce((a, b) => a + b, 0);
  const order = exact.map((v, i) => [v - Math.floor(v), i] as const).sort((a, b) => b[0] - a[0]);
  for (const [, i] of order) {
    if (left <= 0) break;
    floors[i] += 1;
    left -= 1;
  }
  return floors.map((v) => (v / scale).toFixed(decimals));
}
