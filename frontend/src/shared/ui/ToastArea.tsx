import { Toaster } from "react-hot-toast";

/** The page-wide toast area; every page (and the empty page of an unknown path) shows it. */
export function ToastArea({ className }: { className?: string }) {
  return <Toaster position="top-center" toastOptions={className ? { className } : undefined} />;
}
