/// <reference types="vitest/config" />
import { resolve } from "node:path";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// Absolute asset paths: a reload on a nested route such as /tools/pictoloom must still find the scripts.
export default defineConfig({
  base: "/",
  plugins: [react()],
  resolve: {
    alias: { "@": resolve(import.meta.dirname, "src") },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    chunkSizeWarningLimit: 2000,
    rollupOptions: {
      input: {
        main: resolve(import.meta.dirname, "index.html"),
        console: resolve(import.meta.dirname, "console.html"),
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: false,
    // The worker's own line as each case starts and ends, for the test runner.
    setupFiles: ["./tools/reporters/vitestWorker.ts", "./src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    // Lazily loaded pages and the CodeMirror chunk take seconds to import on a busy two-core machine;
    // a test's own waits stay short, only the ceiling for a whole case is raised.
    testTimeout: 20_000,
  },
});
