import type { ComponentType } from "react";
import type { CodePanelProps } from "./CodePanel";

/** The code view once its module has run; the module sets it (see CodeTab). */
export const codePanelSlot: { current: ComponentType<CodePanelProps> | null } = { current: null };
