export * from "./platformConfig";
export * from "./toolIcon";
export * from "./toolEntries";
export * from "./editSelection";
export { ToolIconView, type ToolIconViewProps } from "./ToolIconView";
