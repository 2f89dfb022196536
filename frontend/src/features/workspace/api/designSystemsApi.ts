import { backendJsonRequest } from "@/shared/api/backend";
import { isPlainObject } from "@/shared/lib/guards";
import type { DesignSystem } from "../settings/vocabulary";

// The id is the backend's choice: encoded, so that a slash or "?" in it cannot reach another route.
const itemPath = (id: string) => `/api/design-systems/${encodeURIComponent(id)}`;

function isDesignSystem(value: unknown): value is DesignSystem {
  return (
    isPlainObject(value) &&
    typeof value.id === "string" &&
    typeof value.name === "string" &&
    typeof value.content === "string"
  );
}

/** An answer the catalogue cannot hold fails like a refused request, so the list stays intact. */
function checked<T>(answer: unknown, valid: (value: unknown) => value is T): T {
  if (!valid(answer)) throw new Error("The backend sent an unreadable design-system answer");
  return answer;
}

const isDesignSystemList = (value: unknown): value is DesignSystem[] =>
  Array.isArray(value) && value.every(isDesignSystem);

export async function fetchDesignSystems(): Promise<DesignSystem[]> {
  return checked(await backendJsonRequest<unknown>("/api/design-systems"), isDesignSystemList);
}

export async function createDesignSystem(name: string, content: string): Promise<DesignSystem> {
  const answer = await backendJsonRequest<unknown>("/api/design-systems", {
    method: "POST",
    body: { name, content },
  });
  return checked(answer, isDesignSystem);
}

export async function updateDesignSystem(id: string, name: string, content: string): Promise<DesignSystem> {
  const answer = await backendJsonRequest<unknown>(itemPath(id), {
    method: "PATCH",
    body: { name, content },
  });
  return checked(answer, isDesignSystem);
}

export async function deleteDesignSystem(id: string): Promise<void> {
  await backendJsonRequest<unknown>(itemPath(id), { method: "DELETE" });
}

export const DesignSystemsApi = {
  fetchDesignSystems,
  createDesignSystem,
  updateDesignSystem,
  deleteDesignSystem,
};
export type DesignSystemsApiType = typeof DesignSystemsApi;
