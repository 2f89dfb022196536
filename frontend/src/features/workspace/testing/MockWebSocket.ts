/**
 * A scripted stand-in for the browser's WebSocket: the test plays the backend. `close()` from the
 * page is recorded; the test then decides what close event arrives (as a real peer would).
 */
export class MockWebSocket extends EventTarget {
  static readonly CONNECTING = 0;
  static readonly OPEN = 1;
  static readonly CLOSING = 2;
  static readonly CLOSED = 3;
  static instances: MockWebSocket[] = [];

  readonly url: string;
  readyState = MockWebSocket.CONNECTING;
  sent: string[] = [];
  clientCloseCode: number | undefined;

  constructor(url: string) {
    super();
    this.url = url;
    MockWebSocket.instances.push(this);
  }

  static latest(): MockWebSocket {
    const socket = MockWebSocket.instances[MockWebSocket.instances.length - 1];
    if (!socket) throw new Error("no socket was opened");
    return socket;
  }

  static install(): void {
    MockWebSocket.instances = [];
    globalThis.WebSocket = MockWebSocket as unknown as typeof WebSocket;
  }

  send(data: string): void {
    if (this.readyState !== MockWebSocket.OPEN) throw new Error("send() before open");
    this.sent.push(data);
  }

  close(code?: number): void {
    if (this.readyState >= MockWebSocket.CLOSING) return;
    this.clientCloseCode = code;
    if (this.readyState === MockWebSocket.CONNECTING) {
      // A browser fails a connection that is closed before it opened: error, then close 1006.
      this.readyState = MockWebSocket.CLOSED;
      this.dispatchEvent(new Event("error"));
      this.dispatchEvent(new CloseEvent("close", { code: 1006, reason: "" }));
      return;
    }
    this.readyState = MockWebSocket.CLOSING;
  }

  /** The peer accepts the connection. */
  open(): void {
    this.readyState = MockWebSocket.OPEN;
    this.dispatchEvent(new Event("open"));
  }

  /** The peer sends one message (objects are sent as JSON text). */
  receive(message: object | string): void {
    const data = typeof message === "string" ? message : JSON.stringify(message);
    this.dispatchEvent(new MessageEvent("message", { data }));
  }

  /** The connection ends with this close code (the peer's close, or an abrupt drop with 1006). */
  end(code: number, reason = ""): void {
    this.readyState = MockWebSocket.CLOSED;
    if (code === 1006) this.dispatchEvent(new Event("error"));
    this.dispatchEvent(new CloseEvent("close", { code, reason }));
  }

  request(): Record<string, unknown> {
    if (this.sent.length !== 1) throw new Error(`expected one request, got ${this.sent.length}`);
    return JSON.parse(this.sent[0]) as Record<string, unknown>;
  }
}
