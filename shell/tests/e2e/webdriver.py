"""A small W3C WebDriver client over urllib, enough to drive the shell through WebKitWebDriver."""
import json
import os
import urllib.error
import urllib.request

# A request's limit catches a hang; the test runner stretches it on a small or busy machine.
TIME_SCALE = float(os.environ.get("ORVANE_TIME_SCALE") or 1)


class WebDriverError(Exception):
    def __init__(self, status, error, message):
        super().__init__(f"{status} {error}: {message}")
        self.error = error


class Session:
    def __init__(self, base_url, session_id, capabilities):
        self.base_url = base_url
        self.id = session_id
        self.capabilities = capabilities

    def _call(self, method, path, body=None, timeout=60):
        return request(self.base_url, method, f"/session/{self.id}{path}", body, timeout)

    def title(self):
        return self._call("GET", "/title")

    def url(self):
        return self._call("GET", "/url")

    def navigate(self, url):
        return self._call("POST", "/url", {"url": url})

    def execute(self, script, *args):
        return self._call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        """`script` ends by calling arguments[arguments.length - 1](result)."""
        return self._call("POST", "/execute/async", {"script": script, "args": list(args)})

    def set_script_timeout(self, ms):
        self._call("POST", "/timeouts", {"script": ms})

    def close_window(self):
        return self._call("DELETE", "/window")

    def delete(self):
        try:
            request(self.base_url, "DELETE", f"/session/{self.id}", timeout=10)
        except (OSError, WebDriverError):
            pass  # the program may already be gone


def request(base_url, method, path, body=None, timeout=60):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(base_url + path, data=data, method=method,
                                 headers={"Content-Type": "application/json; charset=utf-8"})
    try:
        with urllib.request.urlopen(req, timeout=timeout * TIME_SCALE) as resp:
            payload = json.loads(resp.read() or b"null")
    except urllib.error.HTTPError as e:
        payload = json.loads(e.read() or b"null") or {}
        value = payload.get("value") or {}
        raise WebDriverError(e.code, value.get("error"), value.get("message")) from None
    return payload.get("value") if isinstance(payload, dict) else payload


def new_session(base_url, capabilities, timeout=60):
    value = request(base_url, "POST", "/session", {"capabilities": {"alwaysMatch": capabilities}}, timeout)
    return Session(base_url, value["sessionId"], value.get("capabilities", {}))
