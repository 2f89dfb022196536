import js from "@eslint/js";
import boundaries from "eslint-plugin-boundaries";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// Import boundaries: shared code flows into features, features into app, never sideways.
const elements = [
  { type: "app", pattern: "src/app/**" },
  { type: "workspace", pattern: "src/features/workspace/**" },
  { type: "evals", pattern: "src/features/evals/**" },
  { type: "platform", pattern: "src/features/platform/**" },
  { type: "shared", pattern: "src/shared/**" },
  { type: "test", pattern: "src/test/**" },
];

const allowed = [
  ["app", ["app", "workspace", "evals", "platform", "shared"]],
  ["workspace", ["workspace", "shared"]],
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
          policies: allowed.map(([from, to]) => ({
            from: { element: { type: from } },
            allow: to.map((type) => ({ to: { element: { type } } })),
          })),
        },
      ],
    },
  },
);
