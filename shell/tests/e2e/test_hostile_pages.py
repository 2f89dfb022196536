"""Hostile generated content in the real program: an assistant message full of markup stays inert
text, a miniature's script reaches none of the interface's storage; commands sent to the preview's
helper from inside the page and picks forged by the page or by another frame are ignored, while real
picks carry their markup (and their location only while the picked document is still the one shown)."""
from conftest import wait_until
from generator_page import accept_terms, click, generate_from_text, open_generator, queue, real_click, send_edit, \
    sockets, wait_phase
from generator_page import in_preview as in_frame
from webdriver import WebDriverError

TIMELINE = "section[aria-label=生成过程]"
PROBE = """<!DOCTYPE html><html><head><title>t</title></head><body><p id=ok>ok</p><script>
  const out = [];
  for (const [name, read] of [["storage", () => parent.localStorage.getItem("setting")],
                              ["document", () => parent.document.title],
                              ["own", () => localStorage.length]]) {
    try { out.push(name + ":" + String(read()).slice(0, 20)); } catch (e) { out.push(name + ":blocked"); }
  }
  parent.postMessage({ probe: out.join(",") }, "*");
</script></body></html>"""
HOSTILE = "\n\n".join([
    "Hello <script>window.__pwned = 'script'</script>",
    '<img src="x" onerror="window.__pwned = \'img\'">',
    "[click](javascript:window.__pwned='link') ![pic](javascript:window.__pwned='pic')",
    "<a href=\"javascript:window.__pwned='raw'\">raw</a>",
])
PICKABLE = """<!doctype html><html><head></head><body>
<main class="shell wide dark extra"><section class="cards">
<button class="buy">Buy</button><button class="buy">Buy</button><button class="buy">Buy</button>
</section></main>
<script>
  parent.postMessage({ __plm: 1, token: "0".repeat(32), type: "pick", seq: 1, facts: { html: "<p>forged</p>",
    tagName: "p", path: ["p"], sameMarkupCount: 1, sameMarkupPosition: 1 } }, "*");
</script></body></html>"""
FORGER = """<script>parent.postMessage({ __plm: 1, token: "0".repeat(32), type: "pick", seq: 1,
  facts: { html: "<p>forged</p>", tagName: "p", path: ["p"], sameMarkupCount: 1, sameMarkupPosition: 1 } }, "*");
  parent.postMessage({ e2eMark: "forger" }, "*");
</script>"""
# Kept on a window: the marks that reached it. Messages from one window to another arrive in the
# order they were posted, so once a sender's mark is in, what it posted before has been handled.
MARKS = ("if (!window.__marks) { window.__marks = [];"
         " addEventListener('message', e => e.data?.e2eMark && window.__marks.push(e.data.e2eMark)); }")
CURSOR = "return !!document.getElementById('__plm-select-cursor')"
OVERLAY = "return !!document.getElementById('__plm-selection-overlay')"


SHOWN = "return document.querySelector('main')?.dataset.version"


def version(page, number):
    """The page marked with its version, to tell a new document from the one it replaces."""
    return page.replace("<main", f'<main data-version="{number}"')


def send(message):
    return {"op": "send", "message": message}


def single_option(code, *events):
    return [send({"type": "variantCount", "value": "1"}),
            send({"type": "variantModels", "data": {"models": ["stand-in-model"]}}),
            send({"type": "setCode", "value": code, "variantIndex": 0}), *events,
            send({"type": "variantComplete", "variantIndex": 0}), {"op": "close", "code": 1000}]


def in_preview(session, script):
    """The preview's answer, or None while its document is being replaced (a new version loading)."""
    try:
        return in_frame(session, script)
    except WebDriverError:
        return None


# Kept on the interface's window from the start of a case: every inline document given to the
# preview frame and every load of it, with the time since the watch began, and the helpers' reports.
WATCH = """
  const start = performance.now(), log = window.__previewLog = [];
  const at = () => Math.round(performance.now() - start);
  const kind = (doc) => doc === null ? 'none' : doc === '' ? 'empty' : /data-version="(\\d+)"/.exec(doc)
      ? 'v' + /data-version="(\\d+)"/.exec(doc)[1] : doc.length < 400 ? 'blank' : 'streamed';
  const named = (doc) => `${kind(doc)} ${/"([0-9a-f]{32})"/.exec(doc ?? '')?.[1].slice(0, 6) ?? '-'}`;
  let frames = 0;
  const mark = (frame) => frame.__e2eFrame ??= ++frames;
  new MutationObserver((changes) => {
    const sets = changes.filter((c) => c.target.id === 'preview-desktop');
    // Each record holds the value before it: the next one's, or the attribute now, is what was set.
    sets.forEach((c, i) => log.push(`${at()} set#${mark(c.target)} `
        + named(i + 1 < sets.length ? sets[i + 1].oldValue : c.target.getAttribute('srcdoc'))));
  }).observe(document, { subtree: true, attributes: true, attributeOldValue: true, attributeFilter: ['srcdoc'] });
  document.addEventListener('load', (e) => { if (e.target.id === 'preview-desktop')
      log.push(`${at()} load#${mark(e.target)}`); }, true);
  addEventListener('message', (e) => { const d = e.data; if (d?.__plm === 1 && d.type !== 'written'
      && e.source === document.getElementById('preview-desktop')?.contentWindow)
      log.push(`${at()} ${d.type} ${String(d.token).slice(0, 6)}`); });
"""
# What the page holds of its preview when a wait fails.
PAGE_STATE = """
  const frame = document.getElementById('preview-desktop');
  const doc = frame?.getAttribute('srcdoc');
  return { frame: frame ? `#${frame.__e2eFrame ?? 'new, unwatched'}` : 'none',
           given: doc == null ? null : /data-version="(\\d+)"/.exec(doc)?.[1]
               ?? (doc === '' ? 'empty' : doc.length < 400 ? 'blank' : 'streamed'),
           phase: document.querySelector('[data-testid=generator-page]')?.getAttribute('data-app-state'),
           stepper: document.querySelector('[data-testid=version-stepper]')?.innerText.replace(/\\s+/g, ' '),
           log: (window.__previewLog ?? []).slice(-24) };
"""
FRAME_STATE = """
  const html = document.documentElement?.outerHTML ?? '';
  return { url: document.URL, readyState: document.readyState, length: html.length,
           start: html.slice(0, 160), main: document.querySelector('main')?.dataset.version ?? null };
"""


def watch_preview(session):
    session.execute(WATCH)


def wait_shown(session, number, what):
    """Waits for the preview's document of version `number`; a failure says what the frame held
    (its document's address, state and start), what the page had given it and whether it is the
    frame watched from the start, the phase and the stepper's version, and the last documents
    given to the frame, its loads and its helpers' reports, to tell a lost document from a late one."""
    seen = []

    def shown():
        try:
            seen[:] = [in_frame(session, SHOWN)]
        except WebDriverError as error:
            seen[:] = [f"unreadable: {error}"]
        return seen[0] == number
    try:
        wait_until(shown, 15, what)
    except AssertionError as error:
        page = session.execute(PAGE_STATE)
        try:
            frame = in_frame(session, FRAME_STATE) if page["frame"] != "none" else None
        except WebDriverError as unreadable:
            frame = f"unreadable: {unreadable}"
        log = "\n  ".join(page.pop("log"))
        raise AssertionError(f"{error}; the preview showed {seen[0]!r}, the page had given it version "
                             f"{page.pop('given')!r}; the frame's document: {frame}; the page: {page};"
                             f" the frame's documents, loads and reports (ms):\n  {log}") from None


def start(shells):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)
    return session


def test_a_hostile_assistant_message_stays_text_and_a_miniature_reaches_no_storage(shells, stand_in):
    session = start(shells)
    session.execute("window.__probes = []; addEventListener('message', e => typeof e.data?.probe === 'string'"
                    " && window.__probes.push(e.data.probe))")
    queue(single_option(PROBE, send({"type": "assistant", "variantIndex": 0, "eventId": "a1", "value": HOSTILE})))
    generate_from_text(session, "hostile")
    wait_phase(session, "CODE_READY")
    # Until the Markdown renderer's chunk has arrived the message shows as written, with no link yet:
    # the link is the sign of the rendered message.
    link = f"[...document.querySelectorAll('{TIMELINE} a')].find(a => a.textContent === 'click')"
    wait_until(lambda: session.execute(f"return !!{link}"), 15, "the assistant message, rendered")
    text = session.execute(f"return document.querySelector('{TIMELINE}').innerText")
    assert "Hello <script>" in text and '<img src="x" onerror=' in text
    assert session.execute(f"return document.querySelectorAll('{TIMELINE} script, {TIMELINE} iframe').length") == 0
    assert session.execute(f"return [...document.querySelectorAll('{TIMELINE} img')].filter(i => i.getAttribute('src'))"
                           ".length") == 0
    assert session.execute(f"return {link}.getAttribute('href')") == ""
    session.execute(f"{link}.setAttribute('data-e2e', 'link')")
    real_click(session, "[data-e2e=link]")

    # The miniature and the preview both ran the probe; every run found everything blocked.
    probes = wait_until(lambda: session.execute("return window.__probes.length >= 2 && window.__probes"), 15,
                        "the probes' findings")
    assert set(probes) == {"storage:blocked,document:blocked,own:blocked"}
    assert session.execute("return window.__pwned") is None
    assert session.url() == "orvane://localhost/tools/pictoloom"


def test_forged_picks_are_ignored_and_a_real_pick_loses_its_location_after_a_new_document(shells, stand_in):
    session = start(shells)
    watch_preview(session)
    queue(single_option(version(PICKABLE, "1")))
    generate_from_text(session, "A page")
    wait_phase(session, "CODE_READY")
    wait_shown(session, "1", "the page in the preview")
    # Commands to the preview's helper from the page itself or from a frame inside it are ignored;
    # each sender marks the end of what it sent.
    in_frame(session, MARKS + " postMessage({ __plm: 1, type: 'mode', on: true }, '*');"
               " postMessage({ e2eMark: 'page' }, '*');"
               " const c = document.createElement('iframe');"
               " c.srcdoc = `<script>parent.postMessage({ __plm: 1, type: 'mode', on: true }, '*');"
               " parent.postMessage({ e2eMark: 'inner frame' }, '*')</script>`;"
               " document.body.appendChild(c);")
    wait_until(lambda: sorted(in_preview(session, "return window.__marks") or []) == ["inner frame", "page"], 15,
               "the marks of both senders in the preview")
    assert not in_frame(session, CURSOR)
    click(session, "Select & edit")
    wait_until(lambda: in_preview(session, CURSOR), 10, "select mode in the preview")
    # Another frame of the interface's page posts a pick as if it were the preview.
    session.execute(MARKS + " const f = document.createElement('iframe'); f.setAttribute('sandbox', 'allow-scripts');"
                    " f.srcdoc = arguments[0]; document.body.appendChild(f);", FORGER)
    wait_until(lambda: session.execute("return window.__marks") == ["forger"], 15, "the forger's mark")

    def edit(text, number):
        """Sends an edit answered by the page again, marked with its version, and waits for it shown."""
        before = len(sockets())
        queue(single_option(version(PICKABLE, number)))
        send_edit(session, text)
        request = wait_until(lambda: len(sockets()) > before and sockets()[before]["request"], 15,
                             f"the edit {text!r}")
        wait_phase(session, "CODE_READY")
        wait_shown(session, number, f"version {number} in the preview")
        return request["prompt"]

    unpicked = edit("Make it red", "2")
    assert unpicked["fullText"] == "Make it red"
    assert "selectedElementHtml" not in unpicked

    click(session, "Select & edit")
    wait_until(lambda: in_preview(session, CURSOR), 10, "select mode again")
    in_frame(session, "document.querySelectorAll('button.buy')[1].click()")
    wait_until(lambda: in_preview(session, OVERLAY), 10, "the selection overlay")
    picked = edit("Make this one green", "3")
    assert picked["selectedElementHtml"] == '<button class="buy">Buy</button>'
    assert '```html\n<button class="buy">Buy</button>\n```' in picked["fullText"]
    assert "Element location: body > main.shell.wide.dark > section.cards > button.buy\n" in picked["fullText"]
    assert "the user selected number 2 of 3 in document order" in picked["fullText"]

    click(session, "Select & edit")
    wait_until(lambda: in_preview(session, CURSOR), 10, "select mode once more")
    in_frame(session, "document.querySelector('button.buy').click()")
    wait_until(lambda: in_preview(session, OVERLAY), 10, "the selection overlay")
    click(session, "刷新预览")
    wait_until(lambda: in_preview(session, "return document.querySelectorAll('button.buy').length === 3 && !"
                                           "document.getElementById('__plm-selection-overlay')"), 15,
               "the new document")
    stale = edit("Bigger", "4")
    assert stale["selectedElementHtml"] == '<button class="buy">Buy</button>'
    assert "Element location:" not in stale["fullText"]
