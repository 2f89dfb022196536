import type { CSSProperties } from "react";

/** The code box's own measures, shared by the highlighter and the plain text it shows meanwhile. */
export const CODE_BOX_STYLE: CSSProperties = {
  fontSize: "0.75rem",
  padding: "0.5rem",
  borderRadius: "0.375rem",
  margin: 0,
};
