import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "@/app/App";
import { initProtectedStorage } from "@/shared/storage/protectedStorage";
import "./index.css";

// Secrets are decrypted before the first render, so every later read is synchronous.
await initProtectedStorage();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
