"""The preview of generated code in the real program: it renders in its sandboxed frame, the bridge
treats the frame's scripts as remote, and "下载代码" saves the zip into the download folder."""
import zipfile

from conftest import wait_until
from generator_page import accept_terms, generate_from_text, generate_page, in_preview, phase, queue, wait_phase
from generator_page import open_generator as open_start


PAGE = """<!doctype html><html><head><title>Generated</title></head><body>
<h1 id="title">Generated option</h1>
<script>
  const internals = window.__ORVANE_INTERNALS__;
  (internals ? internals.invoke("plugin:app|name", {}).then(v => "answered: " + JSON.stringify(v), e => String(e))
             : Promise.resolve("no internals"))
    .then(answer => parent.postMessage({probe: answer}, "*"));
</script></body></html>"""


# A page that counts its own starts, streamed in 40-character chunks over about three seconds.
STREAMED = ("<!doctype html><html><head><script>window.starts = (window.starts || 0) + 1;"
            " window.ready = 0; addEventListener('DOMContentLoaded', () => { window.ready += 1; });</script>"
            "</head><body><h1 id='title'>Streamed option</h1>"
            + "".join(f"<p>Paragraph {n} of the streamed option.</p>" for n in range(24))
            + "<p id='last'>The end.</p></body></html>")


def open_generator(session):
    open_start(session)
    accept_terms(session)


def click_button(session, text):
    session.execute("[...document.querySelectorAll('button')].find(b => b.textContent.trim() === arguments[0])"
                    ".click()", text)


def test_generated_option_renders_and_its_scripts_are_remote_to_the_bridge(shells, stand_in):
    session = shells().connect()
    open_generator(session)
    session.execute("window.__probe = null; addEventListener('message', e => {"
                    " if (e.data && e.data.probe) window.__probe = e.data.probe; });")
    generate_page(session, PAGE)

    title = wait_until(lambda: in_preview(session, "const h = document.getElementById('title');"
                                                   " return h && h.textContent"), 15, "the option in the preview")
    assert title == "Generated option"
    assert in_preview(session, "return [location.href, document.getElementById('__plm-select-cursor')]") == \
        ["about:srcdoc", None]
    probe = wait_until(lambda: session.execute("return window.__probe"), 15, "the frame's bridge answer")
    # The frame never receives the invoke key, so the shell refuses its call before the access check.
    assert probe == "missing Orvane-Invoke-Key header"
    # The top document is local: the same call from it is answered.
    answer = session.execute_async("const done = arguments[0]; window.__ORVANE_INTERNALS__.invoke("
                                   "'plugin:app|name', {}).then(done, e => done(String(e)));")
    assert answer == "Orvane AI 管理"


def test_a_streaming_option_grows_in_one_document_that_loads_once_at_the_end(shells, stand_in):
    session = shells().connect()
    open_generator(session)
    queue([{"op": "stream", "codes": [STREAMED, "<p>other option</p>"], "chunkSize": 40, "delayMs": 100},
           {"op": "send", "message": {"type": "variantComplete", "variantIndex": 0}},
           {"op": "send", "message": {"type": "variantComplete", "variantIndex": 1}},
           {"op": "close", "code": 1000}])
    generate_from_text(session, "A page")

    facts = ("return document.getElementById('title') && [performance.timeOrigin, document.readyState,"
             " window.starts, !!document.getElementById('last')]")
    early = wait_until(lambda: phase(session) == "CODING" and in_preview(session, facts), 15,
                       "the first part of the option in the preview")
    assert early[1:] == ["loading", 1, False], early
    wait_phase(session, "CODE_READY")
    done = wait_until(lambda: (lambda f: f and f[1] == "complete" and f)(in_preview(session, facts)), 10,
                      "the whole option in the preview")
    # The same document all along: its page started once, and its load came once, at the end.
    assert done == [early[0], "complete", 1, True], (early, done)
    assert in_preview(session, "return window.ready") == 1


def test_download_saves_the_zip_in_the_download_folder_without_overwriting(shells, stand_in, downloads):
    session = shells().connect()
    open_generator(session)
    generate_page(session, PAGE)

    click_button(session, "下载代码")
    first = wait_until(lambda: [p for p in downloads.glob("*.zip")], 20, "the first zip")
    assert len(first) == 1 and first[0].name.startswith("orvane-page-"), first
    wait_until(lambda: zipfile.is_zipfile(first[0]), 10, "the first zip to be complete")
    with zipfile.ZipFile(first[0]) as archive:
        assert archive.read("index.html").decode() == PAGE
    saved = first[0].read_bytes()

    click_button(session, "下载代码")
    both = wait_until(lambda: sorted(downloads.glob("*.zip")) if len(list(downloads.glob("*.zip"))) == 2 else None,
                      20, "the second zip")
    second = [p for p in both if p != first[0]][0]
    assert second.name == first[0].stem + " (1).zip"
    wait_until(lambda: zipfile.is_zipfile(second), 10, "the second zip to be complete")
    assert first[0].read_bytes() == saved
    assert sorted(p.name for p in downloads.iterdir()) == sorted(p.name for p in both)
