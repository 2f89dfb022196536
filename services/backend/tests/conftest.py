"""Fixtures: one backend with test control for the whole run, reset before every test."""

import pytest

from support import Backend


@pytest.fixture(scope="session")
def backend():
    server = Backend(test_control=True)
    yield server
    server.stop()


@pytest.fixture(autouse=True)
def _fresh_state(request):
    if "backend" in request.fixturenames:
        server = request.getfixturevalue("backend")
        assert server.json("POST", "/__test__/reset")[0] == 200
