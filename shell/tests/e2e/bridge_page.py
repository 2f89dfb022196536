"""What the bridge cases share: calls through the page's command bridge, and a loopback server of
another origin that counts what reaches it."""
import http.server
import threading

INVOKE = """
    const [calls, done] = arguments;
    Promise.all(calls.map(([cmd, args]) => window.__ORVANE_INTERNALS__.invoke(cmd, args).then(
        value => ({ok: value}), reason => ({error: String(reason)}))))
        .then(done, e => done(String(e)));
"""


def invoke(session, *calls):
    return session.execute_async(INVOKE, [[cmd, args] for cmd, args in calls])


class Probe:
    """A loopback HTTP server of another origin: serves `page` at / and counts every request."""

    def __init__(self, page=""):
        self.paths = []
        probe = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                probe.paths.append(self.path)
                body = page.encode() if self.path == "/" else b"probe"
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                self.wfile.write(body)

            do_POST = do_GET

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
