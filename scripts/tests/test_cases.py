"""The runner's reading of CTest's lines: a case's whole name (spaces, dots and brackets in it),
its verdict, which case was running and which passed only when run again."""
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import cases  # noqa: E402

# Lines as CTest 3.25 writes them: the name padded with a space and dots to the longest name.
@pytest.mark.parametrize("line, name, verdict", [
    ("  1/228 Test   #2: AssetProperty.a_table_misses_with_the_path ......   Passed    4.39 sec",
     "AssetProperty.a_table_misses_with_the_path", None),
    ("1/8 Test #1: has a space ......................   Passed    0.33 sec", "has a space", None),
    ("2/8 Test #2: a dotted ... name ................***Failed    0.29 sec", "a dotted ... name", "(no output)"),
    ("3/8 Test #3: e2e.test_pick[two words] ...***Timeout 420.05 sec", "e2e.test_pick[two words]", "(Timeout)"),
    ("5/8 Test #6: crashes now ......................***Exception: SegFault  0.17 sec", "crashes now",
     "(Exception)"),
    ("7/8 Test #8: missing one ......................***Not Run   0.00 sec", "missing one", "(Not Run)"),
    ("Test #4: ends in dots... ...   Passed    0.20 sec", "ends in dots...", None),
    ("4/8 Test #5: Fixture/ServeAsset.answers/third_candidate ...***Skipped   0.18 sec",
     "Fixture/ServeAsset.answers/third_candidate", "(Skipped)"),
])
def test_a_result_line_gives_the_whole_name_and_the_verdict(line, name, verdict):
    found = cases.read("ctest", line + "\n")
    assert list(found) == [name]
    assert found[name].attempts == [verdict]


def test_names_with_spaces_are_followed_from_start_to_rerun():
    log = "\n".join([
        "    Start 1: e2e.test_a[one two]",
        "    Start 2: sleeps for ever",
        "1/3 Test #1: e2e.test_a[one two] ...........***Failed    3.00 sec",
        "E   AssertionError: the page said no",
        "    Start 1: e2e.test_a[one two]",
        "2/3 Test #1: e2e.test_a[one two] ...........   Passed    2.00 sec",
    ])
    found = cases.read("ctest", log)
    assert set(found) == {"e2e.test_a[one two]", "sleeps for ever"}
    rerun = found["e2e.test_a[one two]"]
    assert rerun.flaky and not rerun.running
    assert rerun.first_failure == "E   AssertionError: the page said no"
    assert found["sleeps for ever"].running
