/** The text to show for a failure: its own message, or the action's fixed text when it has none. */
export function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}
