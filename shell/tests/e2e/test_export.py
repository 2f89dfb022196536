"""The export's fallback in the real program: the backend's export call carries the code and the
page's address; when the backend fails it, index.html with the pinned code lands in the download
folder and a toast says the zip did not come."""
import json
import urllib.request

from conftest import BACKEND_PORT, wait_until
from generator_page import accept_terms, backend_log, click, generate_page, open_generator, page_text

WITH_BABEL = ('<!doctype html><html><head><script src="https://unpkg.com/@babel/standalone@7.0.0/babel.min.js">'
              '</script></head><body><h1>Export</h1></body></html>')


def test_a_failed_export_saves_index_html_with_the_pinned_code_and_says_so(shells, stand_in, downloads):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)
    generate_page(session, WITH_BABEL)
    forced = json.dumps({"path": "/api/export", "method": "POST", "status": 500, "body": "disk full"}).encode()
    urllib.request.urlopen(urllib.request.Request(
        f"http://127.0.0.1:{BACKEND_PORT}/__test__/respond", data=forced, method="POST",
        headers={"Content-Type": "application/json"}), timeout=10).read()

    click(session, "下载代码")
    saved = wait_until(lambda: [p for p in downloads.glob("index*.html")], 20, "index.html")
    assert [p.name for p in saved] == ["index.html"]
    wait_until(lambda: saved[0].read_text("utf-8") == WITH_BABEL.replace("@babel/standalone@7.0.0",
                                                                          "@babel/standalone@7.25.6"),
               10, "the pinned code in index.html")
    wait_until(lambda: "导出 zip 失败，已改为保存 index.html" in page_text(session), 10,
               "the fallback's toast")
    [call] = [h for h in backend_log()["http"] if (h["method"], h["path"]) == ("POST", "/api/export")]
    assert call["body"] == {"code": WITH_BABEL, "baseUrl": "orvane://localhost/tools/pictoloom"}
