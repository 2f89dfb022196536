export const MY_TOOLS_KEY = "tessel-my-tools";
export const MY_TOOLS_LIMIT = 20;

/** The pinned tool ids, in the order of pinning. */
export type MyTools = string[];

/** The pinned tool ids; an absent or unreadable value is the empty list. */
export function readMyTools(): MyTools {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(MY_TOOLS_KEY) ?? "[]");
    return Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === "string") : [];
  } catch {
    return [];
  }
}

function store(ids: MyTools) {
  try {
    localStorage.setItem(MY_TOOLS_KEY, JSON.stringify(ids.slice(0, MY_TOOLS_LIMIT)));
  } catch {
    // A refused write leaves the pins as they were.
  }
}

/** Appends the id unless present; with 20 stored, the cut keeps the list as it was. */
export function addMyTool(id: string) {
  const ids = readMyTools();
  if (!ids.includes(id)) store([...ids, id]);
}

export function removeMyTool(id: string) {
  store(readMyTools().filter((pinned) => pinned !== id));
}
