import { BrowserRouter } from "react-router-dom";
import { ToastArea } from "@/shared/ui/ToastArea";
import { AppRoutes, routerFuture } from "./router";

export function App() {
  return (
    <BrowserRouter future={routerFuture}>
      <AppRoutes />
      <ToastArea />
    </BrowserRouter>
  );
}
