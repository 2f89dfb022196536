"""A generated page in the real program's preview reaches none of the interface's storage or
document, has no storage of its own, and cannot move the interface away."""
from conftest import wait_until
from generator_page import accept_terms, generate_page, in_preview, open_generator

PROBE = """<!doctype html><html><head></head><body><h1 id="title">Probe</h1><script>
  const tries = {
    parentStorage: () => parent.localStorage.getItem("setting"),
    parentDocument: () => parent.document.body.innerHTML.length,
    ownStorage: () => localStorage.length,
    indexedDB: () => new Promise((ok, fail) => { const r = indexedDB.open("x"); r.onsuccess = () => ok("opened");
                                                 r.onerror = () => fail(r.error); }),
    topLocation: () => { top.location = "https://example.invalid/stolen"; return "assigned"; },
    cookie: () => document.cookie,
  };
  (async () => {
    const results = {};
    for (const [name, attempt] of Object.entries(tries)) {
      try { results[name] = "got " + String(await attempt()); } catch (e) { results[name] = "refused"; }
    }
    parent.postMessage({ probe: results }, "*");
  })();
</script></body></html>"""


def test_a_generated_page_reaches_none_of_the_interfaces_storage_and_cannot_navigate_it(shells, stand_in):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)
    session.execute("addEventListener('message', e => { if (e.data && e.data.probe) window.__probe = e.data.probe; })")
    before = session.execute("return {...localStorage}")
    generate_page(session, PROBE)
    assert wait_until(lambda: in_preview(session, "return document.getElementById('title')?.textContent"), 15,
                      "the probe in the preview") == "Probe"
    probe = wait_until(lambda: session.execute("return window.__probe"), 15, "the probe's findings")
    # The top's address is refused as it is assigned: no navigation of the interface is left
    # pending to check for later.
    refused = ("parentStorage", "parentDocument", "ownStorage", "indexedDB", "topLocation")
    assert {k: probe[k] for k in refused} == dict.fromkeys(refused, "refused"), probe
    assert session.url() == "orvane://localhost/tools/pictoloom"
    assert session.execute("return {...localStorage}") == before
