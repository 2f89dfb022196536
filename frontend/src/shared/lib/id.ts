import { nanoid } from "nanoid";

/** A 21-character identifier from the secure random source over the URL-safe alphabet. */
export function newId(): string {
  return nanoid(21);
}
