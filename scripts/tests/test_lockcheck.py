"""The set-up's check that node_modules holds what the lock file names (npm ci is skipped then)."""
import json
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from lockcheck import difference  # noqa: E402

LOCK = {
    "": {"name": "app"},
    "node_modules/left": {"version": "1.0.0"},
    "node_modules/@scope/right": {"version": "2.1.0"},
    "node_modules/left/node_modules/inner": {"version": "0.3.0"},
    "node_modules/native-other-cpu": {"version": "1.0.0", "optional": True, "cpu": ["arm64"]},
}


def install(frontend, packages):
    for key, version in packages.items():
        folder = frontend / key
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "package.json").write_text(json.dumps({"version": version}))


def as_installed():
    return {k: v["version"] for k, v in LOCK.items() if k and not v.get("optional")}


def changed(**edits):
    packages = as_installed()
    for key, version in edits.items():
        key = "node_modules/" + key.replace("__", "/")
        if version is None:
            packages.pop(key)
        else:
            packages[key] = version
    return packages


CASES = [
    ("installed as locked, the optional package of another system left out", as_installed(), None),
    ("an optional package present in another version", changed(**{"native-other-cpu": "0.9.0"}),
     "node_modules/native-other-cpu is 0.9.0, the lock file wants 1.0.0"),
    ("a package missing", changed(left__node_modules__inner=None), "node_modules/left/node_modules/inner is missing"),
    ("a scoped package of another version", changed(**{"@scope__right": "2.0.0"}),
     "node_modules/@scope/right is 2.0.0, the lock file wants 2.1.0"),
    ("a package added by hand", changed(extra="9.9.9"), "node_modules/extra is not in the lock file"),
]


@pytest.mark.parametrize("name, installed, reason", CASES, ids=[c[0] for c in CASES])
def test_node_modules_against_the_lock(tmp_path, name, installed, reason):
    (tmp_path / "package-lock.json").write_text(json.dumps({"lockfileVersion": 3, "packages": LOCK}))
    (tmp_path / "node_modules").mkdir()
    install(tmp_path, installed)
    assert difference(tmp_path) == reason


def test_no_node_modules_or_a_broken_package_means_install(tmp_path):
    (tmp_path / "package-lock.json").write_text(json.dumps({"packages": LOCK}))
    assert difference(tmp_path) == "there is no node_modules"
    install(tmp_path, as_installed())
    (tmp_path / "node_modules/left/package.json").write_text("{not json")
    assert difference(tmp_path) == "node_modules/left is missing"


def test_a_changed_lock_file_means_install(tmp_path):
    install(tmp_path, as_installed())
    bumped = dict(LOCK, **{"node_modules/left": {"version": "1.0.1"}})
    (tmp_path / "package-lock.json").write_text(json.dumps({"packages": bumped}))
    assert difference(tmp_path) == "node_modules/left is 1.0.0, the lock file wants 1.0.1"
