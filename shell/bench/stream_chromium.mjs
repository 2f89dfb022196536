// The Chromium half of the streaming bench (stream_bench.py runs it): Debian's Chromium through
// Playwright against the interface served over loopback and the bench backend on 7001.
//   node stream_chromium.mjs <config.json>    prints one JSON line per run
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";

const config = JSON.parse(readFileSync(process.argv[2], "utf8"));
const require = createRequire(config.frontendPackage);
const { chromium } = require("playwright-core");
const probe = readFileSync(new URL("./stream_probe.js", import.meta.url), "utf8");
const start = readFileSync(new URL("./stream_start.js", import.meta.url), "utf8");

// What a trace records (with config.traceDir): the main threads' tasks and what ran in them.
const TRACE = ["devtools.timeline", "disabled-by-default-v8.cpu_profiler", "disabled-by-default-devtools.timeline", "v8.execute", "toplevel", "blink.user_timing"];

// CPU ms so far of the browser's processes below this one, by kind: "renderer" (the page and the
// frames' processes), "gpu" (which composites the window here) and "browser".
const TICKS_MS = 10; // /proc counts in USER_HZ ticks, 100 a second on Linux
function cpuByKind() {
  const out = { renderer: 0, gpu: 0, browser: 0 };
  const todo = [process.pid];
  while (todo.length > 0) {
    const pid = todo.pop();
    let kids = [];
    try {
      kids = readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8").split(/\s+/).filter(Boolean).map(Number);
    } catch {}
    for (const kid of kids) {
      todo.push(kid);
      try {
        const stat = readFileSync(`/proc/${kid}/stat`, "utf8").split(") ")[1].split(" ");
        const cmd = readFileSync(`/proc/${kid}/cmdline`, "utf8");
        if (!cmd.includes("chromium")) continue;
        const kind = cmd.includes("--type=renderer") ? "renderer" : cmd.includes("--type=gpu") ? "gpu" : cmd.includes("--type=") ? null : "browser";
        if (kind) out[kind] += (Number(stat[11]) + Number(stat[12])) * TICKS_MS;
      } catch {}
    }
  }
  return out;
}

const post = (path, body) =>
  fetch(config.backend + path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  }).then((r) => r.json());

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: false,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--window-size=1440,900"],
});
try {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  await context.addInitScript((setting) => localStorage.setItem("setting", setting), JSON.stringify(config.setting));
  const page = await context.newPage();
  for (const run of config.runs) {
    await post("/__test__/scenario", { preset: "stream-bench", delayMs: run.delayMs });
    await post("/__bench__/reset");
    await page.goto(config.url, { waitUntil: "load" });
    await page.waitForSelector("[data-testid=generator-page]");
    await page.evaluate(`window.__streamExpectLength = ${config.expectLength};\n${probe}`);
    if (config.traceDir)
      await browser.startTracing(page, { path: `${config.traceDir}/${run.rate.replace("/", "-")}.json`, categories: TRACE });
    const cpuBefore = cpuByKind();
    const started = await page.evaluate(start);
    if (started !== "started") throw new Error(started);
    await page.waitForFunction(() => window.__streamProbe.doneAt !== null, null, { timeout: 180_000, polling: 250 });
    const cpuAfter = cpuByKind();
    const cpu = Object.fromEntries(Object.keys(cpuAfter).map((k) => [k, cpuAfter[k] - cpuBefore[k]]));
    await page.waitForTimeout(600);
    if (config.traceDir) await browser.stopTracing();
    const result = await page.evaluate(() => window.__streamProbe);
    const chunks = await fetch(config.backend + "/__bench__/chunks").then((r) => r.json());
    console.log(JSON.stringify({ ...run, probe: result, chunks, cpu }));
  }
} finally {
  await browser.close();
}
