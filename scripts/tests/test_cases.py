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
    # GoogleTest names a value-parameterised case after its value, quotes and escapes included.
    ('118/228 Test #119: NotAscii/Address.only_ascii/"https://example.com/\\xE2\\x80\\x8B"\\n    As Text:'
     ' "https://example.com/\u200b" .......   Passed    1.08 sec',
     'NotAscii/Address.only_ascii/"https://example.com/\\xE2\\x80\\x8B"\\n    As Text: "https://example.com/\u200b"',
     None),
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


def test_worker_lines_tell_the_case_in_a_loop_from_the_ones_that_ended():
    # Vitest's workers write start and end at once; the reporter's verdicts come later, or never
    # when a worker is stuck.
    log = "\n".join([
        "case start: a.test.ts › ran before the loop",
        "case end: a.test.ts › ran before the loop",
        "case start: b.test.ts › fails",
        "case end: b.test.ts › fails",
        "case FAILED: b.test.ts › fails (0.2 s)",
        "case start: a.test.ts › loops for ever",
        "    AssertionError: expected 1 to be 2",
        "case ok: c.test.ts › passes (0.1 s)",
    ])
    found = cases.read("cases", log)
    assert [name for name, case in found.items() if case.running] == ["a.test.ts › loops for ever"]
    assert found["a.test.ts › ran before the loop"].attempts == []
    assert found["b.test.ts › fails"].attempts == ["AssertionError: expected 1 to be 2"]
    assert found["c.test.ts › passes"].attempts == [None]


@pytest.mark.parametrize("output, message", [
    (["E       AssertionError: no", "FAILED test_a.py::test_x - AssertionError: no"],
     "FAILED test_a.py::test_x - AssertionError: no"),
    # A long name leaves no room for the reason on the summary line.
    (["E               Failed: Timeout >360.0s", "FAILED test_a.py::test_a_long_name - F..."],
     "E               Failed: Timeout >360.0s"),
])
def test_a_failed_pytest_case_in_ctest_says_why(output, message):
    log = "\n".join(["1/1 Test #1: e2e.x ...***Failed  3.00 sec", *output])
    assert cases.read("ctest", log)["e2e.x"].attempts == [message]
