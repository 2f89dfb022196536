"""Secrets in the real program: a private session bus with an unlocked keyring daemon, and the
settings page's API key entered, read back and closed over runs."""
import json
import shutil
import subprocess

from conftest import IDENTIFIER, open_route, wait_until

SECRET = "sk-e2e-7f3a9c1d5b"
PROFILE_ONLY = "secrets are protected by the profile only"


class Desktop:
    """A private session bus at $XDG_RUNTIME_DIR/bus and a keyring daemon unlocked on it."""

    def __init__(self, env, runtime):
        self.address = f"unix:path={runtime}/bus"
        self.env = dict(env, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     f"--address={self.address}"], env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: (runtime / "bus").exists(), 10, "the session bus")
        self.keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock",
                                         "--components=secrets"], env=self.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.keyring.stdin.write(b"e2e-password")
        self.keyring.stdin.close()
        wait_until(self.has_secret_service, 15, "the keyring daemon on the bus", interval=0.2)

    def has_secret_service(self):
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                              "string:org.freedesktop.secrets"], env=self.env, capture_output=True, text=True)
        return out.returncode == 0 and "boolean true" in out.stdout

    def stop(self):
        for proc in (self.keyring, self.bus):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()


def open_settings(session):
    open_route(session, "/settings")
    wait_until(lambda: session.execute("return !!document.getElementById('openai-api-key')"), 30,
               "the settings page")


TYPE_KEY = """
    const [id, text] = arguments;
    const input = document.getElementById(id);
    // React tracks the value through the prototype's setter; an input event then reaches it.
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, text);
    input.dispatchEvent(new Event('input', {bubbles: true}));
"""


def stored_setting(session):
    return json.loads(session.execute("return localStorage.getItem('setting')") or "null")


def field_value(session):
    return session.execute("return document.getElementById('openai-api-key').value")


def session_of(shell):
    return shell.session or shell.connect()


def enter_key(shell):
    session = session_of(shell)
    open_settings(session)
    session.execute(TYPE_KEY, "openai-api-key", SECRET)
    wait_until(lambda: ((stored_setting(session) or {}).get("openAiApiKey") or "").startswith("enc:v1:"), 10,
               "the key to be stored sealed")
    assert SECRET not in session.execute("return localStorage.getItem('setting')")
    return session


def reopen(shell):
    """The settings page of a run: the key field's text and the stored sealed form."""
    session = session_of(shell)
    open_settings(session)
    value = field_value(session)
    # Opening writes the settings back, sealed anew: read what this run left.
    stored = json.loads(session.execute_async(
        "const done = arguments[0]; setTimeout(() => done(localStorage.getItem('setting')), 300)"))
    return value, stored.get("openAiApiKey")


def close(shell):
    shell.close_window()
    assert shell.wait() == 0
    return [line for line in shell.stderr.snapshot() if PROFILE_ONLY in line]


def copied_profile(env, home, tmp_path):
    """The profile folders copied to another home, without the keyring or any session bus."""
    elsewhere = {name: tmp_path / f"copy-{name}" for name in ("home", "data", "cache", "config", "runtime")}
    for path in elsewhere.values():
        path.mkdir(mode=0o700)
    shutil.copytree(home["data"] / IDENTIFIER, elsewhere["data"] / IDENTIFIER)
    shutil.copytree(home["cache"] / IDENTIFIER, elsewhere["cache"] / IDENTIFIER)
    return dict(env, HOME=str(elsewhere["home"]), XDG_DATA_HOME=str(elsewhere["data"]),
                XDG_CACHE_HOME=str(elsewhere["cache"]), XDG_CONFIG_HOME=str(elsewhere["config"]),
                XDG_RUNTIME_DIR=str(elsewhere["runtime"]))
