import { describe, expect, it } from "vitest";
import { isDevelopmentHost } from "../generatorTitle";

describe("the development-host rule", () => {
  it.each([
    ["orvane:", "localhost", false],
    ["http:", "localhost", true],
    ["https:", "127.0.0.1", true],
    ["http:", "0.0.0.0", true],
    ["http:", "example.test", false],
    ["file:", "localhost", false],
  ])("%s//%s counts: %s", (protocol, hostname, expected) => {
    expect(isDevelopmentHost({ protocol, hostname })).toBe(expected);
  });
});
