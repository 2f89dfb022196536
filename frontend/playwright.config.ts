import { defineConfig } from "@playwright/test";
import { scaled } from "./e2e/fixtures/timeScale";

// Debian's Chromium; browsers are never downloaded. The stand-ins are shared by every test, so
// tests run one at a time unless ORVANE_E2E_WORKERS says otherwise.
export default defineConfig({
  testDir: "e2e",
  testMatch: "**/*.spec.ts",
  globalSetup: "./e2e/fixtures/global-setup.ts",
  outputDir: "test-results/e2e",
  fullyParallel: false,
  workers: Number(process.env.ORVANE_E2E_WORKERS ?? 1),
  // A failed test runs once more; Playwright reports it as flaky, so it is still seen.
  retries: 1,
  // Limits that catch a hang: make test runs the shards beside other layers, possibly on a small
  // or busy machine, and speed is for the benchmarks.
  timeout: scaled(120_000),
  expect: { timeout: scaled(30_000) },
  forbidOnly: Boolean(process.env.CI),
  // A line as each case starts and ends, its failure under it (the test runner reads them).
  reporter: [["./tools/reporters/playwright.ts"]],
  use: {
    // Set by the global setup before the workers start; the fixtures check it as well.
    baseURL: process.env.ORVANE_E2E_UI_URL,
    browserName: "chromium",
    headless: true,
    viewport: { width: 1440, height: 900 },
    trace: "retain-on-failure",
    screenshot: "only-on-failure",
    launchOptions: {
      executablePath: process.env.ORVANE_CHROMIUM ?? "/usr/bin/chromium",
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--no-first-run",
      ],
    },
  },
});
