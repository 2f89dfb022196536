import { act, render, renderHook, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import toast from "react-hot-toast";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { designSystemContent } from "../session/request";
import { deferred, json, stubFetch, text, unreachable, type SeenRequest } from "@/test/fetchStub";
import { DesignSystemsApi } from "../api/designSystemsApi";
import { useGeneratorSettings } from "../page/useGeneratorSettings";
import type { DesignSystem } from "../settings/vocabulary";
import { DesignSystemSelect } from "./DesignSystemSelect";

vi.mock("react-hot-toast", () => import("@/test/toastMock"));
vi.mock("@/shared/storage/protectedStorage", () => ({
  // The secrets store is tested on its own; here "setting" is plain localStorage.
  registerProtected: () => {},
  readProtected: (key: string) => localStorage.getItem(key),
  writeProtected: (key: string, text: string) => {
    localStorage.setItem(key, text);
    return Promise.resolve();
  },
}));

const BRAND: DesignSystem = { id: "ds-brand", name: "Brand", content: "Teal, Inter." };
const stored = () => JSON.parse(localStorage.getItem("setting")!) as Record<string, unknown>;

function seedSettings(fields: Record<string, unknown>) {
  localStorage.setItem("setting", JSON.stringify(fields));
}

async function openGeneratorSettings() {
  const hook = renderHook(() => useGeneratorSettings());
  await waitFor(() => expect(hook.result.current.catalog.isLoading).toBe(false));
  return hook;
}

beforeEach(() => {
  vi.mocked(toast.error).mockClear();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.stubGlobal("matchMedia", () => ({ matches: false, addEventListener() {}, removeEventListener() {} }));
});

describe("the design-system requests", () => {
  it("encode the id into the path and send name and content as JSON", async () => {
    const { seen: calls } = stubFetch({
      "PATCH *": () => json({ id: "a/b?c", name: "N", content: "C" }),
      "DELETE *": () => json(undefined, 204),
    });
    await DesignSystemsApi.updateDesignSystem("a/b?c", "N", "C");
    await DesignSystemsApi.deleteDesignSystem("../x");
    expect(calls.map(({ method, url, body }) => ({ method, url, body }))).toEqual([
      {
        method: "PATCH",
        url: "http://127.0.0.1:7001/api/design-systems/a%2Fb%3Fc",
        body: { name: "N", content: "C" },
      },
      { method: "DELETE", url: "http://127.0.0.1:7001/api/design-systems/..%2Fx", body: undefined },
    ]);
  });

  it.each([
    ["the answer's text", text("database is locked", 500), "database is locked"],
    ["the fixed text for an empty answer", json(undefined, 502), "Failed to update design systems"],
    ["an unreadable answer", json({ id: 5 }), "unreadable"],
  ])("fail with %s", async (_, answer, message) => {
    stubFetch({ "POST /api/design-systems": () => answer });
    await expect(DesignSystemsApi.createDesignSystem("x", "")).rejects.toThrow(message);
  });
});

describe("the generator page's catalogue and repairs", () => {
  it("keeps the stored default when the load fails, and sends no design system meanwhile", async () => {
    stubFetch({ "GET /api/design-systems": unreachable });
    seedSettings({ generatedCodeConfig: "vue_tailwind", selectedDesignSystemId: BRAND.id });
    const { result } = await openGeneratorSettings();

    expect(toast.error).toHaveBeenCalledWith("Could not load design systems from the backend.");
    expect(result.current.catalog.designSystems).toEqual([]);
    expect(stored().selectedDesignSystemId).toBe(BRAND.id);
    expect(designSystemContent(result.current.catalog.designSystems, BRAND.id)).toBeNull();
  });

  it.each([
    ["clears a default the backend no longer has", [{ ...BRAND, id: "other" }], null],
    ["keeps a default the backend has", [BRAND], BRAND.id],
  ])("%s", async (_, list, expected) => {
    stubFetch({ "GET /api/design-systems": () => json(list) });
    seedSettings({ generatedCodeConfig: "html_css", selectedDesignSystemId: BRAND.id });
    await openGeneratorSettings();
    await waitFor(() => expect(stored().selectedDesignSystemId).toBe(expected));
  });

  it("gives a stored object without a stack or a selection field the repairs, nothing else", async () => {
    stubFetch({ "GET /api/design-systems": () => json([]) });
    seedSettings({ numVariants: 4, generatedCodeConfig: "" });
    await openGeneratorSettings();
    await waitFor(() =>
      expect(stored()).toEqual({
        numVariants: 4,
        generatedCodeConfig: "html_tailwind",
        selectedDesignSystemId: null,
      }),
    );
  });

  it("makes the first design system added from the select the default, but not the second", async () => {
    let n = 0;
    stubFetch({
      "GET /api/design-systems": () => json([]),
      "POST /api/design-systems": (call: SeenRequest) =>
        json({ id: `id-${++n}`, ...(call.body as object) }, 201),
    });
    seedSettings({ generatedCodeConfig: "html_tailwind", selectedDesignSystemId: null });
    const { result } = await openGeneratorSettings();

    await act(() => result.current.designSystemActions.addNewDesignSystem());
    expect(result.current.catalog.designSystems).toEqual([
      { id: "id-1", name: "Design system 1", content: "" },
    ]);
    expect(stored().selectedDesignSystemId).toBe("id-1");
    expect(result.current.designSystemActions.dialogProps).toMatchObject({
      open: true,
      initialEditingId: "id-1",
    });

    await act(() => result.current.designSystemActions.addNewDesignSystem());
    expect(result.current.catalog.designSystems.map((d) => d.name)).toEqual([
      "Design system 1",
      "Design system 2",
    ]);
    expect(stored().selectedDesignSystemId).toBe("id-1");
  });

  it("leaves the list as it was when a change fails, and says so for the select's add", async () => {
    stubFetch({
      "GET /api/design-systems": () => json([BRAND]),
      "POST /api/design-systems": () => text("nope", 500),
      "PATCH *": () => json(undefined, 500),
    });
    seedSettings({ generatedCodeConfig: "html_tailwind", selectedDesignSystemId: null });
    const { result } = await openGeneratorSettings();

    await act(() => result.current.designSystemActions.addNewDesignSystem());
    expect(toast.error).toHaveBeenCalledWith("Could not create design system.");
    await act(() => expect(result.current.catalog.updateDesignSystem(BRAND.id, "X", "")).rejects.toThrow());
    expect(result.current.catalog.designSystems).toEqual([BRAND]);
    expect(result.current.designSystemActions.dialogProps.open).toBe(false);
  });
});

describe("the catalogue's late and repeated loads", () => {
  const SECOND: DesignSystem = { id: "ds-2", name: "Second", content: "" };

  it("merges a load that answers after changes made meanwhile, keeping the new record and the default", async () => {
    const load = deferred<Response>();
    let n = 0;
    stubFetch({
      "GET /api/design-systems": () => load.promise,
      "POST /api/design-systems": (call: SeenRequest) => json({ id: `new-${++n}`, ...(call.body as object) }),
      "PATCH *": (call: SeenRequest) => json({ id: SECOND.id, ...(call.body as object) }),
      "DELETE *": () => json(undefined, 204),
    });
    seedSettings({ generatedCodeConfig: "html_tailwind", selectedDesignSystemId: BRAND.id });
    const { result } = renderHook(() => useGeneratorSettings());
    const catalog = () => result.current.catalog;

    await act(async () => {
      await catalog().createDesignSystem("Made meanwhile", "x");
      await catalog().createDesignSystem("Gone meanwhile", "");
      await catalog().deleteDesignSystem("new-2");
      await catalog().updateDesignSystem(SECOND.id, "Second, renamed", "");
    });
    expect(catalog().isLoading).toBe(true);
    await act(async () =>
      load.resolve(json([BRAND, { id: "new-2", name: "Gone meanwhile", content: "" }, SECOND])),
    );

    await waitFor(() => expect(catalog().isLoading).toBe(false));
    expect(catalog().designSystems.map((d) => d.name)).toEqual([
      "Brand",
      "Second, renamed",
      "Made meanwhile",
    ]);
    expect(stored().selectedDesignSystemId).toBe(BRAND.id);
  });

  it.each([
    ["the select is opened", (catalog: { ensureLoaded: () => void }) => catalog.ensureLoaded()],
    [
      "the backend answers another request",
      () => void DesignSystemsApi.createDesignSystem("p", "").catch(() => {}),
    ],
  ])("loads again after a failed first load when %s", async (_case, trigger) => {
    let up = false;
    stubFetch({
      "GET /api/design-systems": () => (up ? json([BRAND]) : unreachable()),
      "POST /api/design-systems": () => text("nope", 500),
    });
    seedSettings({ generatedCodeConfig: "html_tailwind", selectedDesignSystemId: BRAND.id });
    const { result } = await openGeneratorSettings();
    expect(result.current.catalog.isLoaded).toBe(false);
    expect(stored().selectedDesignSystemId).toBe(BRAND.id);

    up = true;
    act(() => trigger(result.current.catalog));
    await waitFor(() => expect(result.current.catalog.isLoaded).toBe(true));
    expect(result.current.catalog.designSystems).toEqual([BRAND]);
    expect(designSystemContent(result.current.catalog.designSystems, BRAND.id)).toBe(BRAND.content);
  });

  it("does not load again once a load has succeeded", async () => {
    const { paths } = stubFetch({ "GET /api/design-systems": () => json([BRAND]) });
    seedSettings({ generatedCodeConfig: "html_tailwind", selectedDesignSystemId: null });
    const { result } = await openGeneratorSettings();
    act(() => result.current.catalog.ensureLoaded());
    expect(paths()).toEqual(["GET /api/design-systems"]);
  });
});

describe("the design-system select, wired to the page's actions", () => {
  function WiredSelect() {
    const { settings, catalog, designSystemActions: actions } = useGeneratorSettings();
    return (
      <>
        <DesignSystemSelect
          designSystems={catalog.designSystems}
          selectedDesignSystemId={settings.selectedDesignSystemId ?? null}
          setSelectedDesignSystemId={actions.setSelectedDesignSystemId}
          onAddNew={() => void actions.addNewDesignSystem()}
          onManage={() => actions.openDesignSystemManager()}
        />
        <output data-testid="dialog">{actions.dialogProps.open ? "open" : "closed"}</output>
      </>
    );
  }

  it.each([
    ["管理设计系统…", "ds-brand", "open", 0],
    ["+ 新建设计系统…", "ds-brand", "open", 1],
    ["无设计系统", null, "closed", 0],
    ["Other", "ds-other", "closed", 0],
  ])("choosing %s stores %s as the default", async (option, selection, dialog, creates) => {
    const OTHER: DesignSystem = { id: "ds-other", name: "Other", content: "" };
    const platform = stubFetch({
      "GET /api/design-systems": () => json([BRAND, OTHER]),
      "POST /api/design-systems": (call: SeenRequest) =>
        json({ id: "ds-new", ...(call.body as object) }, 201),
    });
    seedSettings({ generatedCodeConfig: "html_tailwind", selectedDesignSystemId: "ds-brand" });
    const user = userEvent.setup();
    render(<WiredSelect />);
    const trigger = await screen.findByRole("combobox", { name: "设计系统：Brand" });
    await user.click(trigger);
    await user.click(await screen.findByRole("option", { name: option }));
    await waitFor(() => expect(screen.getByTestId("dialog")).toHaveTextContent(dialog));
    expect(stored().selectedDesignSystemId).toBe(selection);
    expect(platform.paths().filter((p) => p.startsWith("POST"))).toHaveLength(creates);
  });
});
