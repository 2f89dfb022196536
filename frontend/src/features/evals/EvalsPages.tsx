export { EvalsHomePage } from "./EvalsHomePage";
export { RunEvalsPage } from "./RunEvalsPage";
export { PromptReportsPage } from "./PromptReportsPage";
export { AgentRunsPage } from "./AgentRunsPage";
export { EvalSessionsPage } from "./EvalSessionsPage";
export { CompareSessionsPage } from "./CompareSessionsPage";
export { InputComparePage } from "./InputComparePage";
export { BestOfNPage } from "./BestOfNPage";
