interface ShellApi {
  core?: { invoke?: (command: string) => Promise<unknown> };
}

/**
 * The decline of the terms. With the shell's script API in the page it asks the shell's close
 * command, falling back to the page's own close request when that fails; without it (the program
 * puts no such object into pages) it makes the page's own close request at once, which the shell
 * answers by closing the main window.
 */
export function requestWindowClose(): void {
  const api = (window as unknown as { __ORVANE__?: ShellApi }).__ORVANE__;
  const invoke = api?.core?.invoke;
  if (typeof invoke !== "function") {
    window.close();
    return;
  }
  Promise.resolve()
    .then(() => invoke("plugin:window|close"))
    .catch(() => window.close());
}
