/**
 * Reads a body of JSON lines piece by piece: text after the last line feed waits for the next
 * piece, blank lines are skipped, and the text left at the end of the stream is one more line.
 */
export async function readJsonLines(
  body: ReadableStream<Uint8Array>,
  onMessage: (message: unknown) => void,
): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  let pending = "";
  const flush = (text: string) => {
    const line = text.trim();
    if (line) onMessage(JSON.parse(line));
  };
  for (;;) {
    const { done, value } = await reader.read();
    pending += done ? decoder.decode() : decoder.decode(value, { stream: true });
    const lines = pending.split("\n");
    pending = lines.pop() ?? "";
    for (const line of lines) flush(line);
    if (done) break;
  }
  flush(pending);
}
