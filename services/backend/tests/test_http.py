"""The HTTP side: CORS, export, screenshots, design systems, forced answers, and the switch
that keeps test control off unless asked for."""

import base64
import io
import json
import struct
import zipfile

import pytest

from support import Backend, create_request, play

ORIGIN = {"Origin": "orvane://localhost"}


@pytest.mark.parametrize("method", ["GET", "POST", "PATCH", "DELETE"])
def test_preflight_allows_the_method_and_the_asked_headers(backend, method):
    status, headers, body = backend.request("OPTIONS", "/api/design-systems/abc", headers={
        **ORIGIN, "Access-Control-Request-Method": method,
        "Access-Control-Request-Headers": "content-type, authorization"})

    assert status == 204 and body == b""
    assert headers["access-control-allow-origin"] == "orvane://localhost"
    assert method in [m.strip() for m in headers["access-control-allow-methods"].split(",")]
    assert headers["access-control-allow-headers"] == "content-type, authorization"


@pytest.mark.parametrize("method, path, body, status", [
    ("PATCH", "/api/design-systems/missing", {"name": "x"}, 404),
    ("DELETE", "/api/design-systems/missing", None, 404),
    ("POST", "/api/export", {"baseUrl": "x"}, 422),
    ("GET", "/no/such/route", None, 404),
    ("PUT", "/api/export", {}, 405),
])
def test_errors_carry_cors_headers_and_a_detail(backend, method, path, body, status):
    got, headers, data = backend.request(method, path, body, headers=ORIGIN)

    assert got == status
    assert headers["access-control-allow-origin"] == "orvane://localhost"
    assert "Content-Disposition" in headers["access-control-expose-headers"]
    assert json.loads(data)["detail"]


def test_bad_json_body_is_a_400_not_a_crash(backend):
    status, headers, data = backend.request("POST", "/api/design-systems", raw=b"{oops", headers=ORIGIN)
    assert status == 400 and headers["access-control-allow-origin"] == "orvane://localhost"
    assert backend.json("GET", "/api/design-systems") == (200, [])


def test_export_is_a_zip_holding_the_posted_code(backend):
    code = "<!DOCTYPE html><html><body><h1>导出 ✓</h1></body></html>"
    status, headers, data = backend.request("POST", "/api/export", {"code": code, "baseUrl": "orvane://localhost/x"},
                                            headers=ORIGIN)

    assert status == 200 and headers["content-type"] == "application/zip"
    disposition = headers["content-disposition"]
    assert disposition.startswith('attachment; filename="') and disposition.endswith('.zip"')
    archive = zipfile.ZipFile(io.BytesIO(data))
    assert archive.namelist() == ["index.html"]
    assert archive.read("index.html").decode("utf-8") == code


def test_screenshot_returns_a_real_png_data_url(backend):
    status, answer = backend.json("POST", "/api/screenshot", {"url": " https://example.com ", "apiKey": ""})

    assert status == 200
    prefix = "data:image/png;base64,"
    assert answer["url"].startswith(prefix)
    png = base64.b64decode(answer["url"][len(prefix):])
    assert png[:8] == b"\x89PNG\r\n\x1a\n" and png[12:16] == b"IHDR"
    assert struct.unpack(">II", png[16:24]) == (320, 200)
    assert backend.json("POST", "/api/screenshot", {"url": "  "})[0] == 422


def test_design_system_crud(backend):
    created = [backend.json("POST", "/api/design-systems", {"name": f"DS {n}", "content": f"rules {n}"})
               for n in (1, 2)]
    assert all(status == 201 for status, _ in created)
    first, second = (item for _, item in created)
    assert first["id"] != second["id"] and first["name"] == "DS 1" and first["content"] == "rules 1"

    status, updated = backend.json("PATCH", f"/api/design-systems/{first['id']}", {"content": "new rules"})
    assert status == 200 and updated == {**first, "content": "new rules"}

    status, headers, body = backend.request("DELETE", f"/api/design-systems/{second['id']}")
    assert status == 204 and body == b""
    assert backend.json("DELETE", f"/api/design-systems/{second['id']}")[0] == 404
    assert backend.json("GET", "/api/design-systems") == (200, [updated])

    assert backend.json("POST", "/api/design-systems", {"content": "no name"})[0] == 422
    assert backend.json("PATCH", f"/api/design-systems/{first['id']}", {"name": 5})[0] == 422


def test_forced_answers_apply_the_given_number_of_times(backend):
    status, _ = backend.json("POST", "/__test__/respond", {
        "method": "POST", "path": "/api/design-systems*", "status": 500, "body": "database on fire", "times": 2})
    assert status == 200

    answers = [backend.request("POST", "/api/design-systems", {"name": "x", "content": ""}, headers=ORIGIN)
               for _ in range(3)]
    assert [a[0] for a in answers] == [500, 500, 201]
    assert answers[0][2] == b"database on fire"
    assert answers[0][1]["access-control-allow-origin"] == "orvane://localhost"

    backend.json("POST", "/__test__/respond", {"path": "/api/capabilities", "status": 200,
                                              "json": {"screenshot_preview": True}})
    assert backend.json("GET", "/api/capabilities") == (200, {"screenshot_preview": True})
    assert backend.json("GET", "/api/capabilities") == (200, {"screenshot_preview": False})


def test_http_log_records_requests_with_secrets_masked(backend):
    backend.request("POST", "/api/screenshot", {"url": "https://example.com", "apiKey": "so-secret"},
                    headers={"Authorization": "Bearer abc"})

    (entry,) = backend.json("GET", "/__test__/log")[1]["http"]
    assert (entry["method"], entry["path"]) == ("POST", "/api/screenshot")
    assert entry["body"] == {"url": "https://example.com", "apiKey": "[redacted: 9 chars]"}
    assert entry["headers"]["authorization"] == "[redacted: 10 chars]"


def test_without_the_switch_test_control_is_absent_and_stdout_stays_quiet():
    """Launched as the shell launches it: no test control, and requests far over uvicorn's
    16 MiB default message size (screenshots and videos as data URLs) still arrive."""
    server = Backend(test_control=False)
    try:
        assert server.json("GET", "/__test__/log")[0] == 404
        assert server.json("POST", "/__test__/scenario", {"preset": "drop"})[0] == 404
        played = play(server.ws_url, create_request("[scenario:drop] a marker is plain text here"))
        assert played.close_code == 1000 and played.of_type("variantComplete")
        assert "[scenario:drop]" in played.code_of(0)
        video = "data:video/webm;base64," + "A" * (20 * 1024 * 1024)
        played = play(server.ws_url, create_request("from a recording", inputMode="video",
                                                    prompt={"text": "", "images": [], "videos": [video]}))
        assert played.close_code == 1000 and played.of_type("variantComplete"), played.close_reason
    finally:
        server.stop()
    assert Backend.output(server.stdout) == ""
