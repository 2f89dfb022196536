import js from "@eslint/js";
import boundaries from "eslint-plugin-boundaries";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// Import boundaries: shared code flows into features, features into app, never sideways. Inside the
// workspace, the rooms below; tests may reach any room of their feature and the shared test helpers.
const ws = (room) => ({ type: `ws-${room}`, pattern: `src/features/workspace/${room}/**` });
const rooms = [
  "stores",
  "session",
  "operations",
  "api",
  "settings",
  "designSystems",
  "input",
  "preview",
  "variants",
  "page",
  "testing",
];
const elements = [
  { type: "app", pattern: "src/app/**" },
  ...rooms.map(ws),
  { type: "ws-root", pattern: "src/features/workspace" },
  { type: "evals", pattern: "src/features/evals/**" },
  { type: "platform", pattern: "src/features/platform/**" },
  { type: "shared", pattern: "src/shared/**" },
  { type: "test", pattern: "src/test/**" },
];
const files = [
  { category: "spec", pattern: "**/*.test.{ts,tsx}" },
  { category: "spec", pattern: "**/__tests__/**" },
  { category: "component", pattern: "src/features/**/*.tsx" },
];

const workspace = rooms.map((room) => `ws-${room}`).concat("ws-root");
// The screen rooms share the lower layers but never each other; page/ and the root compose them.
const lower = [
  "ws-root",
  "ws-stores",
  "ws-session",
  "ws-operations",
  "ws-api",
  "ws-settings",
  "ws-designSystems",
  "shared",
];
const allowed = [
  ["app", ["app", ...workspace, "evals", "platform", "shared"]],
  ["ws-root", [...workspace, "shared"]],
  ["ws-stores", ["ws-root", "ws-stores", "shared"]],
  ["ws-session", ["ws-root", "ws-stores", "ws-session", "ws-api", "ws-settings", "shared"]],
  [
    "ws-operations",
    ["ws-root", "ws-stores", "ws-session", "ws-operations", "ws-api", "ws-settings", "shared"],
  ],
  ["ws-api", ["ws-root", "ws-api", "ws-settings", "shared"]],
  ["ws-settings", ["ws-root", "ws-settings", "ws-api", "shared"]],
  ["ws-designSystems", ["ws-root", "ws-settings", "ws-api", "ws-designSystems", "shared"]],
  ["ws-input", [...lower, "ws-input"]],
  ["ws-preview", [...lower, "ws-preview"]],
  ["ws-variants", [...lower, "ws-variants"]],
  ["ws-page", [...lower, "ws-input", "ws-preview", "ws-variants", "ws-page"]],
  ["ws-testing", [...workspace, "shared", "test"]],
  ["evals", ["evals", "shared"]],
  ["platform", ["platform", "shared"]],
  ["shared", ["shared"]],
  ["test", ["test", "shared"]],
];

export default tseslint.config(
  { ignores: ["dist", "node_modules", "test-results", "playwright-report"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks, boundaries },
    settings: {
      "boundaries/elements": elements,
      "boundaries/files": files,
      "import/resolver": { typescript: { project: "./tsconfig.json" } },
    },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      "boundaries/dependencies": [
        "error",
        {
          default: "disallow",
          policies: [
            ...allowed.map(([from, to]) => ({
              from: { element: { type: from } },
              allow: to.map((type) => ({ to: { element: { type } } })),
            })),
            // A feature's tests may reach every room of it and the shared test helpers.
            {
              from: { file: { categories: "spec" }, element: { types: workspace } },
              allow: [...workspace, "shared", "test"].map((type) => ({ to: { element: { type } } })),
            },
            {
              from: { file: { categories: "spec" } },
              allow: [{ to: { element: { type: "test" } } }],
            },
            // State, sessions and operations hold no view.
            {
              from: { element: { types: ["ws-stores", "ws-session", "ws-operations"] } },
              disallow: [{ to: { file: { categories: "component" } } }],
            },
          ],
        },
      ],
    },
  },
);
