// Runs webmRewrite.ts (see there) through Vite's module runner, as the tests' workers load TypeScript.
import { join } from "node:path";
import process from "node:process";
import { runnerImport } from "vite";

// A runner of its own for each module: one is closed once its module has loaded.
const load = async (file) => (await runnerImport(file, { configFile: false, logLevel: "silent" })).module;
const bench = await load(join(import.meta.dirname, "webmRewrite.ts"));
await bench.main(process.argv.slice(2), load);
