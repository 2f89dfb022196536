/** Every route of the interface, in one place. */
export const paths = {
  home: "/",
  generator: "/tools/pictoloom",
  settings: "/settings",
  profile: "/profile",
  help: "/help",
  evals: "/evals",
  evalsRun: "/evals/run",
  evalsBestOfN: "/evals/best-of-n",
  evalsInputCompare: "/evals/openai-input-compare",
  evalsPromptReports: "/evals/prompt-reports",
  evalsAgentRuns: "/evals/agent-runs",
  evalsSessions: "/evals/sessions",
  evalsCompare: "/evals/compare",
} as const;
