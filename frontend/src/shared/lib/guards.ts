/** A JSON object (not null, not a list): the shape every parsed answer and stored record is checked for. */
export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}
