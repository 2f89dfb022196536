import toast from "react-hot-toast";

export interface Failure {
  /** The developer console's line, followed by the error. */
  log: string;
  /** The user's toast. */
  toast: string;
}

/** Runs one design-system action; a failure goes to the console and to one fixed toast. */
export async function runWithToast(action: () => Promise<void>, failure: Failure): Promise<void> {
  try {
    await action();
  } catch (error) {
    console.error(failure.log, error);
    toast.error(failure.toast);
  }
}
