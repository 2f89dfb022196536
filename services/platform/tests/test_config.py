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


CONSOLE_CONFIG = {
    "banner": {"title": "运营标题", "subtitle": ""},
    "tools": [
        {
            "id": "pictoloom", "name": "图片转代码", "description": "介绍", "features": ["截图生成", "截图生成"],
            "icon": {"type": "image", "value": "http://127.0.0.1:7002/api/platform/uploads/abc"},
            "iconColor": "#197BEB", "path": "/tools/pictoloom", "status": "online", "priceNote": "",
            "buttonText": "", "sort": 10, "launchedAt": "2026-08-01", "cardHeight": 263,
        },
        {
            "id": "tool-1765000000000", "name": "新工具", "description": "工具介绍", "features": ["功能一"],
            "icon": {"type": "icon", "value": "sparkles", "color": "#197BEB"}, "iconColor": "#197BEB",
            "path": "/tools/pictoloom", "status": "coming-soon", "priceNote": "定价说明", "buttonText": "添加工具",
            "sort": 20, "extra": {"kept": True},
        },
        {"id": "named-icon", "name": "n", "description": "d", "features": [], "icon": "rocket"},
    ],
    "comingSoon": {"title": "更多工具", "subtitle": "x"},
    "footer": {"copyright": "© 2026", "icp": "备案"},
    "layout": {"sidebarWidth": 200, "bannerHeight": 150.5, "gridColumns": 2, "cardGap": 16},
}


def test_a_published_configuration_is_served_back_exactly(srv):
    operator = srv.seed(OPERATOR)["token"]
    assert srv.call("PUT", "/api/platform/config", {"config": CONSOLE_CONFIG}, operator).status == 200
    answer = srv.call("GET", "/api/platform/config").json()
    assert answer["config"] == CONSOLE_CONFIG and answer["updated_at"]
    # An empty tool list is a valid publication: every home then shows its built-in tool.
    empty = {**CONSOLE_CONFIG, "tools": []}
    assert srv.call("PUT", "/api/platform/config", {"config": empty}, operator).status == 200
    assert srv.call("GET", "/api/platform/config").json()["config"] == empty


def test_a_published_configuration_survives_a_restart(tmp_path):
    from conftest import Server

    first = Server(tmp_path, "--dev")
    try:
        operator = first.seed(OPERATOR)["token"]
        assert first.call("PUT", "/api/platform/config", {"config": CONSOLE_CONFIG}, operator).status == 200
    finally:
        first.stop()
    second = Server(tmp_path)
    try:
        assert second.call("GET", "/api/platform/config").json()["config"] == CONSOLE_CONFIG
    finally:
        second.stop()


def tool_with(**fields):
    base = {"id": "t", "name": "n", "description": "d", "features": []}
    return {**base, **fields}


@pytest.mark.parametrize(
    "config, problem",
    [
        ({"banner": "标题"}, "config.banner"),
        ({"banner": {"title": None}}, "config.banner.title"),
        ({"footer": {"icp": 5}}, "config.footer.icp"),
        ({"layout": {"bannerHeight": "116"}}, "config.layout.bannerHeight"),
        ({"layout": {"sidebarWidth": -1}}, "config.layout.sidebarWidth"),
        ({"layout": {"cardGap": True}}, "config.layout.cardGap"),
        ({"tools": [None]}, "config.tools[0]"),
        ({"tools": ["pictoloom"]}, "config.tools[0]"),
        ({"tools": [tool_with(id="")]}, "config.tools[0].id"),
        ({"tools": [tool_with(id=3)]}, "config.tools[0].id"),
        ({"tools": [tool_with(name=None)]}, "config.tools[0].name"),
        ({"tools": [{"id": "t", "name": "n", "features": []}]}, "config.tools[0].description"),
        ({"tools": [tool_with(features="截图生成")]}, "config.tools[0].features"),
        ({"tools": [tool_with(features=["a", 1])]}, "config.tools[0].features"),
        ({"tools": [tool_with(path={"to": "/"})]}, "config.tools[0].path"),
        ({"tools": [tool_with(status="offline")]}, "config.tools[0].status"),
        ({"tools": [tool_with(cardHeight="220")]}, "config.tools[0].cardHeight"),
        ({"tools": [tool_with(icon={"type": "svg", "value": "<svg/>"})]}, "config.tools[0].icon"),
        ({"tools": [tool_with(icon={"type": "image"})]}, "config.tools[0].icon"),
        ({"tools": [tool_with(), tool_with(id="u"), tool_with()]}, "config.tools[2].id 重复"),
        ({"tools": [tool_with(id=f"t{i}") for i in range(201)]}, "config.tools"),
    ],
)
def test_malformed_configurations_are_refused_and_the_old_one_kept(srv, config, problem):
    operator = srv.seed(OPERATOR)["token"]
    before = srv.call("GET", "/api/platform/config").json()["config"]
    answer = srv.call("PUT", "/api/platform/config", {"config": config}, operator)
    assert answer.status == 400 and answer.detail.startswith("配置格式不正确：" + problem), answer.detail
    assert srv.call("GET", "/api/platform/config").json()["config"] == before
