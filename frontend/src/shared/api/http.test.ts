import { describe, expect, it, vi } from "vitest";
import { stubFetch, text } from "@/test/fetchStub";
import { PlatformError, platformRequest } from "@/shared/account/platformRequest";
import { BackendError, backendRequest } from "./backend";
import { HttpError, readDetail } from "./http";

// No session: the platform request goes out without a token.
vi.mock("@/shared/account/AuthSession", () => ({ getToken: () => undefined }));

describe("readDetail", () => {
  it.each([
    [{ detail: "验证码错误" }, false, "验证码错误"],
    [{ detail: { field: "phone" } }, false, '{"field":"phone"}'],
    [{ detail: null }, false, "null"],
    [{ detail: null }, true, undefined],
    [{ detail: "" }, true, undefined],
    [{ error: "x" }, false, undefined],
    [[{ detail: "in a list" }], false, undefined],
    ["detail", false, undefined],
    [undefined, false, undefined],
  ])("reads %o (blank is none: %s) as %o", (body, blankIsNone, expected) => {
    expect(readDetail(body, { blankIsNone })).toBe(expected);
  });
});

describe("the one error type", () => {
  it("carries the status of a refusal from either service", async () => {
    stubFetch({ "GET *": () => text('{"detail":"gone"}', 410) });
    const failures = await Promise.all([
      platformRequest("GET", "/api/x").catch((e: unknown) => e),
      backendRequest("/x", { errorFrom: "detail" }).catch((e: unknown) => e),
    ]);
    expect(failures[0]).toBeInstanceOf(PlatformError);
    expect(failures[1]).toBeInstanceOf(BackendError);
    for (const failure of failures) {
      expect(failure).toBeInstanceOf(HttpError);
      expect(failure).toMatchObject({ message: "gone", status: 410 });
    }
  });
});
