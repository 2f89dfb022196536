import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { vi } from "vitest";
import {
  flushProtectedWrites,
  initProtectedStorage,
  resetProtectedStorageForTests,
} from "@/shared/storage/protectedStorage";
import { saveSession } from "../AuthSession";

/** A fresh key store and empty protected state, as on a first start. */
export async function freshProtectedStorage() {
  globalThis.indexedDB = new IDBFactory();
  localStorage.clear();
  resetProtectedStorageForTests();
  await initProtectedStorage();
}

/** Forgets the in-memory state and decrypts again, as a reload of the page does. */
export async function reloadProtectedStorage() {
  await flushProtectedWrites();
  resetProtectedStorageForTests();
  await initProtectedStorage();
}

export async function loggedInAs(phone = "13812345678", token = "tok-strip-1") {
  await saveSession(token, phone);
}

export function json(body: unknown, status = 200) {
  return new Response(body === undefined ? "" : JSON.stringify(body), {
    status,
    headers: { "Content-Type": "application/json" },
  });
}

export interface SeenRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

type Handler = (request: SeenRequest) => Response | Promise<Response>;

/**
 * Stands in for the platform service: routes are "METHOD /path" (query ignored); anything else
 * answers 404. Every request is recorded in `seen`.
 */
export function mockPlatform(routes: Record<string, Handler | unknown>) {
  const seen: SeenRequest[] = [];
  const fetchMock = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input);
    const request: SeenRequest = {
      method: init?.method ?? "GET",
      url,
      headers: { ...(init?.headers as Record<string, string>) },
      body: typeof init?.body === "string" ? JSON.parse(init.body) : init?.body,
    };
    seen.push(request);
    const path = new URL(url).pathname;
    const route = routes[`${request.method} ${path}`];
    if (route === undefined) return json({ detail: "not found" }, 404);
    return typeof route === "function" ? (route as Handler)(request) : json(route);
  });
  vi.stubGlobal("fetch", fetchMock);
  return { seen, fetchMock, paths: () => seen.map((r) => `${r.method} ${new URL(r.url).pathname}`) };
}

/** A promise whose settling the test controls. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
