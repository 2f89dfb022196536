"""Cancelling in the real program: "取消全部生成" while the socket is still connecting is a cancel and
no connection failure, also once the backend would have answered; during streaming it closes the
socket with 4333 and empties the project."""
from generator_page import (accept_terms, click, generate_from_text, open_generator, page_text, queue_preset,
                            queue_scenario, sockets, wait_phase)
from conftest import TIME_SCALE, after_frames, wait_until

TILE = "return document.querySelector('[role=group][aria-label=方案] button')?.getAttribute('data-status')"


def test_cancel_all_while_connecting_and_while_streaming(shells, stand_in):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)

    # Held long enough for the cancel to come first, also on a busy machine.
    queue_scenario({"preset": "two-options", "acceptDelayMs": round(3000 * TIME_SCALE)})
    generate_from_text(session, "Cancelled before it opened")
    wait_phase(session, "CODING")
    # The backend holds the handshake it has been asked for.
    wait_until(lambda: len(sockets()) == 1, 15, "the socket at the backend")
    click(session, "取消全部生成")
    wait_phase(session, "INITIAL")
    wait_until(lambda: "Code generation cancelled" in page_text(session), 10, "the cancel toast")
    # Once the backend has answered the held handshake and the page has drawn since: still no
    # failure and no options.
    wait_until(lambda: sockets()[0]["answered"], 15, "the backend to answer the held handshake")
    after_frames(session)
    assert phase_and_errors(session) == ("INITIAL", False)
    assert not session.execute(TILE)

    queue_preset("slow")
    generate_from_text(session, "A slow page")
    wait_until(lambda: session.execute(TILE) == "generating", 15, "the generating option")
    click(session, "取消全部生成")
    wait_phase(session, "INITIAL")
    closed = wait_until(lambda: len(sockets()) == 2 and sockets()[1].get("closedBy") and sockets()[1], 10,
                        "the streaming socket to close")
    assert (closed["closedBy"], closed["clientCloseCode"]) == ("client", 4333)
    assert closed["request"]["prompt"]["text"] == "A slow page"
    assert not session.execute(TILE)
    assert phase_and_errors(session) == ("INITIAL", False)
    assert "文字描述" in page_text(session)


def phase_and_errors(session):
    return (session.execute("return document.querySelector('[data-testid=generator-page]').getAttribute('data-app-state')"),
            "Error generating code" in page_text(session))
