"""A sealed key that a run cannot open (the profile copied away from its keyring) is neither shown
nor sent: the generation goes out with no key of any kind."""
from conftest import wait_until
from generator_page import accept_terms, consent_shown, generate_from_text, open_generator, queue_preset, sockets
from keyring_page import close, copied_profile, enter_key, reopen, session_of

KEY_FIELDS = ("openAiApiKey", "anthropicApiKey", "geminiApiKey", "replicateApiKey", "screenshotOneApiKey")


def test_a_key_that_cannot_be_opened_is_not_sent(shells, env, home, desktop, stand_in, tmp_path):
    first = shells(environment=desktop.env)
    enter_key(first)
    close(first)

    copy = shells(environment=copied_profile(env, home, tmp_path))
    value, sealed = reopen(copy)
    assert value == "" and sealed.startswith("enc:v1:")
    session = session_of(copy)
    open_generator(session)
    wait_until(lambda: consent_shown(session) or "文字描述" in session.execute("return document.body.innerText"), 20,
               "the generator's start")
    if consent_shown(session):
        accept_terms(session)
    queue_preset("two-options")
    generate_from_text(session, "A page without keys")
    request = wait_until(lambda: sockets() and sockets()[0]["request"], 15, "the create's request")
    # Keys never entered go out as null; the one that could not be opened goes out as nothing at all.
    assert {field: request.get(field) for field in KEY_FIELDS} == dict.fromkeys(KEY_FIELDS)
    assert "openAiApiKey" not in request
    assert request["isTermOfServiceAccepted"] is True
