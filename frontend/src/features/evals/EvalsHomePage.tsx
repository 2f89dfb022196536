import { Link } from "react-router-dom";
import { paths } from "@/shared/paths";

const cards: Array<[string, string, string]> = [
  ["Run Evals", "Generate evaluations for multiple models", paths.evalsRun],
  ["Best of N", "Compare multiple model outputs side by side", paths.evalsBestOfN],
  [
    "OpenAI Input Compare",
    "Find the first diverging input block between two requests",
    paths.evalsInputCompare,
  ],
  ["Prompt Reports", "Browse logged LLM requests with images, usage, and cost", paths.evalsPromptReports],
];

export function EvalsHomePage() {
  return (
    <main className="min-h-screen bg-gray-50 p-6 text-gray-900" style={{ colorScheme: "light" }}>
      <div className="mb-6 flex items-center">
        <h1 className="text-2xl font-bold">Evals Dashboard</h1>
        <Link to={paths.home} className="ml-auto text-gray-600 hover:underline">
          ← Back to app
        </Link>
      </div>
      <div className="grid grid-cols-2 gap-4">
        {cards.map(([title, text, to]) => (
          <Link key={to} to={to} className="rounded border bg-white p-4 shadow-sm hover:shadow">
            <h2 className="font-semibold">{title}</h2>
            <p className="text-sm text-gray-600">{text}</p>
          </Link>
        ))}
      </div>
    </main>
  );
}
