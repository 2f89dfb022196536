import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import {
  flushProtectedWrites,
  initProtectedStorage,
  resetProtectedStorageForTests,
} from "@/shared/storage/protectedStorage";
import { resetSessionForTests, saveSession } from "../AuthSession";

/** A fresh key store and empty protected state, as on a first start. */
export async function freshProtectedStorage() {
  globalThis.indexedDB = new IDBFactory();
  localStorage.clear();
  resetSessionForTests();
  resetProtectedStorageForTests();
  await initProtectedStorage();
}

/** Forgets the in-memory state and decrypts again, as a reload of the page does. */
export async function reloadProtectedStorage() {
  await flushProtectedWrites();
  resetSessionForTests();
  resetProtectedStorageForTests();
  await initProtectedStorage();
}

export async function loggedInAs(phone = "13812345678", token = "tok-strip-1") {
  await saveSession(token, phone);
}
