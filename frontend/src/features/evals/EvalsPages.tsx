import { PlaceholderPage } from "@/shared/ui/PlaceholderPage";

export { EvalsHomePage } from "./EvalsHomePage";
export { RunEvalsPage } from "./RunEvalsPage";
export { PromptReportsPage } from "./PromptReportsPage";
export { AgentRunsPage } from "./AgentRunsPage";
export { EvalSessionsPage } from "./EvalSessionsPage";
export { InputComparePage } from "./InputComparePage";
export { BestOfNPage } from "./BestOfNPage";

export function CompareSessionsPage() {
  return <PlaceholderPage title="Compare" />;
}
