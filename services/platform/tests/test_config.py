import pytest

from conftest import OPERATOR, multipart

MB2 = 2 * 1024 * 1024
PNG = b"\x89PNG\r\n\x1a\n" + b"\x00" * 64
JPEG = b"\xff\xd8\xff\xe0" + b"\x00" * 64
GIF = b"GIF89a" + b"\x00" * 32
WEBP = b"RIFF\x10\x00\x00\x00WEBPVP8 " + b"\x00" * 16
ICO = b"\x00\x00\x01\x00\x01\x00" + b"\x00" * 32
SVG = b'<?xml version="1.0"?>\n<!-- logo -->\n<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>'


def test_default_config_is_served_without_a_token_and_not_cached(srv):
    answer = srv.call("GET", "/api/platform/config")
    assert answer.status == 200 and answer.headers["cache-control"] == "no-store"
    config = answer.json()["config"]
    assert set(config) == {"banner", "tools", "comingSoon", "footer", "layout"}
    first = config["tools"][0]
    assert (first["id"], first["path"], first["status"]) == ("pictoloom", "/tools/pictoloom", "online")
    for tool in config["tools"]:
        assert {"name", "description", "features"} <= set(tool)


def test_only_an_operator_may_publish(srv):
    config = {"banner": {"title": "新标题"}, "tools": []}
    user = srv.seed("13900000001")["token"]
    refused = srv.call("PUT", "/api/platform/config", {"config": config}, user)
    assert refused.status == 403 and refused.detail
    assert srv.call("GET", "/api/platform/config").json()["config"]["banner"]["title"] != "新标题"

    operator = srv.seed(OPERATOR)["token"]
    assert srv.call("PUT", "/api/platform/config", {"config": config}, operator).status == 200
    assert srv.call("GET", "/api/platform/config").json()["config"] == config
    for bad in ({}, {"config": []}, {"config": "x"}, {"config": {"tools": {}}}):
        assert srv.call("PUT", "/api/platform/config", bad, operator).status == 400, bad

    assert srv.call("POST", "/__test__/reset").status == 200  # reset brings the default back
    assert srv.call("GET", "/api/platform/config").json()["config"]["banner"]["title"] == "Orvane AI 管理 · 工具平台"


def test_seeded_operator_role(srv):
    token = srv.seed("13900000003", operator=True)["token"]
    assert srv.call("PUT", "/api/platform/config", {"config": {}}, token).status == 200


def upload(srv, token, data, declared="image/png", field="file", filename="a.png"):
    body, headers = multipart(field, filename, declared, data)
    return srv.call("POST", "/api/platform/upload", raw=body, headers=headers, token=token)


@pytest.mark.parametrize(
    "data, declared, served",
    [
        (PNG, "image/png", "image/png"),
        (JPEG, "image/jpeg", "image/jpeg"),
        (GIF, "image/gif", "image/gif"),
        (WEBP, "image/webp", "image/webp"),
        (ICO, "image/x-icon", "image/x-icon"),
        (SVG, "image/svg+xml", "image/svg+xml"),
        (JPEG, "image/png", "image/jpeg"),  # served by what the bytes are
        (PNG, "application/octet-stream", "image/png"),
    ],
)
def test_upload_stores_pictures_and_serves_them_with_their_type(srv, data, declared, served):
    token = srv.seed(OPERATOR)["token"]
    answer = upload(srv, token, data, declared)
    assert answer.status == 200, answer.body
    url = answer.json()["url"]
    assert url.startswith(f"http://127.0.0.1:{srv.port}/")
    back = srv.call("GET", url.split(str(srv.port), 1)[1])
    assert back.status == 200 and back.body == data
    assert back.headers["content-type"].startswith(served)
    assert back.headers["x-content-type-options"] == "nosniff"
    assert "sandbox" in back.headers["content-security-policy"]


@pytest.mark.parametrize(
    "data, declared, status",
    [
        (b"<html><script>alert(1)</script></html>", "image/png", 415),
        (b"MZ\x90\x00 not a picture", "image/jpeg", 415),
        (PNG, "text/html", 415),
        (b"<svg", "image/svg+xml", 415),
        (b"", "image/png", 400),
        (PNG + b"\x00" * (MB2 - len(PNG) + 1), "image/png", 413),
        (PNG + b"\x00" * (5 * MB2), "image/png", 413),
    ],
)
def test_upload_refusals(srv, data, declared, status):
    token = srv.seed(OPERATOR)["token"]
    answer = upload(srv, token, data, declared)
    assert answer.status == status and answer.detail


def test_upload_limits_and_rights(srv):
    operator = srv.seed(OPERATOR)["token"]
    exactly = PNG + b"\x00" * (MB2 - len(PNG))
    assert upload(srv, operator, exactly).status == 200
    assert upload(srv, operator, PNG, field="image").status == 400
    assert srv.call("POST", "/api/platform/upload", {"file": "x"}, operator).status == 400

    user = srv.seed("13900000001")["token"]
    assert upload(srv, user, PNG).status == 403
    assert srv.call("GET", "/api/platform/uploads/nope").status == 404
