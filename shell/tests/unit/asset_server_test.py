#!/usr/bin/python3
"""The asset server answers over HTTP exactly what serve_asset answers.

usage: asset_server_test.py SERVER_BINARY FIXTURE_DIST
"""
import http.client
import os
import signal
import socket
import subprocess
import sys
import unittest

SERVER, DIST = sys.argv[1], sys.argv[2]


def fixture(rel):
    with open(os.path.join(DIST, rel), "rb") as f:
        return f.read()


class AssetServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.proc = subprocess.Popen([SERVER, "--port", "0"], stdout=subprocess.PIPE, text=True)
        line = cls.proc.stdout.readline().strip()
        assert line.startswith("listening on http://127.0.0.1:"), line
        cls.origin = line[len("listening on "):]
        cls.port = int(cls.origin.rsplit(":", 1)[1])

    @classmethod
    def tearDownClass(cls):
        if cls.proc.poll() is None:
            cls.proc.kill()
            cls.proc.wait()

    def request(self, method, target, body=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        conn.request(method, target, body=body)
        resp = conn.getresponse()
        data = resp.read()
        conn.close()
        return resp, data

    def raw(self, payload):
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as s:
            s.sendall(payload)
            chunks = []
            while True:
                c = s.recv(65536)
                if not c:
                    break
                chunks.append(c)
        return b"".join(chunks)

    def test_serves_files_routes_and_fallbacks_like_the_shell(self):
        cases = [
            ("/", "index.html", "text/html"),
            ("/console", "console.html", "text/html"),
            ("/tools/pictoloom", "index.html", "text/html"),
            ("/assets/app.js?v=2#x", "assets/app.js", "text/javascript"),
            ("/favicon/main%2Epng", "favicon/main.png", "image/png"),
        ]
        for target, rel, ctype in cases:
            with self.subTest(target=target):
                resp, data = self.request("GET", target)
                self.assertEqual(resp.status, 200)
                self.assertEqual(resp.getheader("Content-Type"), ctype)
                self.assertEqual(resp.getheader("Access-Control-Allow-Origin"), self.origin)
                self.assertEqual(int(resp.getheader("Content-Length")), len(data))
                self.assertEqual(data, fixture(rel))

    def test_post_is_answered_like_get_and_head_has_no_body(self):
        _, got = self.request("GET", "/index.html")
        resp, posted = self.request("POST", "/index.html", body=b"ignored")
        self.assertEqual(resp.status, 200)
        self.assertEqual(posted, got)
        resp, head = self.request("HEAD", "/index.html")
        self.assertEqual(resp.status, 200)
        self.assertEqual(int(resp.getheader("Content-Length")), len(got))
        self.assertEqual(head, b"")

    def test_unreadable_requests_are_refused(self):
        self.assertTrue(self.raw(b"garbage\r\n\r\n").startswith(b"HTTP/1.1 400 Bad Request\r\n"))
        self.assertTrue(self.raw(b"GET * HTTP/1.1\r\n\r\n").startswith(b"HTTP/1.1 400 Bad Request\r\n"))
        huge = b"GET / HTTP/1.1\r\nX-Fill: " + b"a" * 40000 + b"\r\n\r\n"
        self.assertTrue(self.raw(huge).startswith(b"HTTP/1.1 431 "))
        # still serving afterwards
        resp, _ = self.request("GET", "/")
        self.assertEqual(resp.status, 200)

    def test_zz_sigterm_ends_it(self):
        self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.proc.wait(timeout=10), 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
