import { PlaceholderPage } from "@/shared/ui/PlaceholderPage";

export { EvalsHomePage } from "./EvalsHomePage";
export { RunEvalsPage } from "./RunEvalsPage";

export function BestOfNPage() {
  return <PlaceholderPage title="Best of N" />;
}
export function InputComparePage() {
  return <PlaceholderPage title="OpenAI Input Compare" />;
}
export function PromptReportsPage() {
  return <PlaceholderPage title="Prompt Reports" />;
}
export function AgentRunsPage() {
  return <PlaceholderPage title="Agent Runs" />;
}
export function EvalSessionsPage() {
  return <PlaceholderPage title="Sessions" />;
}
export function CompareSessionsPage() {
  return <PlaceholderPage title="Compare" />;
}
