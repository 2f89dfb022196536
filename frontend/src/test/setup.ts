import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";
import { scaled } from "./timeScale";

// The first render of a file can take seconds on a loaded machine; findBy* waits for it.
configure({ asyncUtilTimeout: scaled(10_000) });

// Radix's select measures and captures the pointer; jsdom has neither.
Element.prototype.hasPointerCapture ??= () => false;
Element.prototype.releasePointerCapture ??= () => {};
Element.prototype.scrollIntoView ??= () => {};

afterEach(() => {
  cleanup();
  localStorage.clear();
});
