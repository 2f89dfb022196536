import { render } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router-dom";
import { DEFAULT_TOOL, type PlatformConfig, type ToolEntry } from "../../config";
import PlatformHome from "../PlatformHome";
import { routerFuture } from "@/shared/lib/routerFuture";

export { routerFuture };

export function tool(id: string, fields: Partial<ToolEntry> = {}): ToolEntry {
  return {
    ...DEFAULT_TOOL,
    id,
    name: `工具 ${id}`,
    description: `介绍 ${id}`,
    features: ["特性"],
    ...fields,
  };
}

function Where() {
  const location = useLocation();
  return <output data-testid="location">{location.pathname + location.search}</output>;
}

/** The home at "/" with every page it reaches as a marker, and the current address shown. */
export function renderHome() {
  return render(
    <MemoryRouter initialEntries={["/"]} future={routerFuture}>
      <Routes>
        <Route path="/" element={<PlatformHome />} />
        <Route path="*" element={<p>other page</p>} />
      </Routes>
      <Where />
    </MemoryRouter>,
  );
}

export type { PlatformConfig };
