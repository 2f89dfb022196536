import type { ReactNode } from "react";
import { MemoryRouter } from "react-router-dom";
import { routerFuture } from "@/shared/lib/routerFuture";

/** A memory router with the app's future flags, for `render(…, { wrapper: TestRouter })`. */
export function TestRouter({ children }: { children: ReactNode }) {
  return <MemoryRouter future={routerFuture}>{children}</MemoryRouter>;
}
