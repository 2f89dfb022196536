export { PreviewToolbar, type PreviewToolbarProps } from "./PreviewToolbar";
export { PreviewFrame, type PreviewFrameProps } from "./PreviewFrame";
export { isSelectionAttached } from "./previewDocument";
export { refreshPreviews } from "./refreshPreviews";
