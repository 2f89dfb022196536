export * from "./elementPrompt";
export * from "./elementFacts";
export * from "./buildUpdateRequest";
export * from "./workspaceOperations";
export * from "./useWorkspaceOperations";
