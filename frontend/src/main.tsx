import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "@/app/App";
import "@/app/protectedValues";
import { initProtectedStorage, takeWrappingKey } from "@/shared/storage/protectedStorage";
import "./index.css";

// Secrets are decrypted before the first render, so every later read is synchronous. The shell's
// wrapping key is taken here, once, before any other script of the page runs.
await initProtectedStorage({ wrappingKey: takeWrappingKey() });

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
