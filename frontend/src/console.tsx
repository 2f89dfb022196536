import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { ConsoleApp } from "@/app/ConsoleApp";
import { initProtectedStorage } from "@/shared/storage/protectedStorage";
import "./index.css";

// Secrets are decrypted before the first render, so every later read is synchronous.
await initProtectedStorage();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ConsoleApp />
  </StrictMode>,
);
