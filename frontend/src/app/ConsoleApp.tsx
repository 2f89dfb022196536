import { BrowserRouter } from "react-router-dom";
import ConsolePage from "@/features/platform/console/ConsolePage";
import { ToastArea } from "@/shared/ui/ToastArea";
import { routerFuture } from "./router";

export function ConsoleApp() {
  return (
    <BrowserRouter future={routerFuture}>
      <ConsolePage />
      <ToastArea className="dark:bg-zinc-950 dark:text-white" />
    </BrowserRouter>
  );
}
