"""The application theme in the real program: "跟随系统" follows the desktop's colour scheme while the
program runs; "深色" chosen on the settings page is stored and shows on the generator, which then no
longer follows the desktop."""
import os
import signal

from conftest import wait_until
from generator_page import accept_terms, open_generator, real_click
from platform_page import go, shows, text

DARK = "return [document.documentElement, document.body].map(e => e.classList.contains('dark'))"
PREFERS_DARK = "return matchMedia('(prefers-color-scheme: dark)').matches"


def flip_desktop(shell, session, dark):
    """The test build's hook: SIGUSR1 toggles the desktop's dark preference."""
    os.kill(shell.proc.pid, signal.SIGUSR1)
    wait_until(lambda: session.execute(PREFERS_DARK) is dark, 10, "the desktop's colour scheme")


def test_system_theme_follows_the_desktop_and_a_dark_choice_shows_on_the_generator(shells):
    shell = shells()
    session = shell.connect()
    open_generator(session)
    accept_terms(session)
    assert session.execute(DARK) == [False, False]
    flip_desktop(shell, session, True)
    wait_until(lambda: session.execute(DARK) == [True, True], 10, "the dark generator")
    flip_desktop(shell, session, False)
    wait_until(lambda: session.execute(DARK) == [False, False], 10, "the light generator")

    go(session, "/settings", "应用主题")
    real_click(session, "button[aria-label=应用主题]")
    real_click(session, "//*[@role='option'][normalize-space()='深色']", "xpath")
    wait_until(lambda: "深色" in text(session, "button[aria-label=应用主题]"), 10, "the chosen theme")
    assert session.execute("return localStorage.getItem('app-theme')") == '"dark"'
    # The settings page applies nothing itself; the generator does when it opens.
    assert session.execute(DARK) == [False, False]

    go(session, "/tools/pictoloom", "文字描述")
    wait_until(lambda: session.execute(DARK) == [True, True], 10, "the dark generator")
    flip_desktop(shell, session, True)
    flip_desktop(shell, session, False)
    assert session.execute(DARK) == [True, True]
    shows(session, "文字描述")
