"""The streaming benchmark's scenario: its shape is what the bench's figures are read against."""
import scenarios


def test_stream_bench_plays_four_options_of_60_kb_in_3000_chunks_each_ending_with_its_tail():
    steps = scenarios.PRESETS["stream-bench"]({}, None)
    stream = next(step for step in steps if step["op"] == "stream")
    codes = stream["codes"]
    assert len(codes) == 4 and stream["chunkSize"] == 80 and stream["delayMs"] == 20
    for i, code in enumerate(codes):
        assert 60_000 <= len(code) < 60_000 + 200
        assert code.endswith(scenarios.stream_bench_tail(i))
    assert sum(-(-len(code) // 80) for code in codes) >= 3000
    assert [step["message"]["variantIndex"] for step in steps
            if step["op"] == "send" and step["message"]["type"] == "variantComplete"] == [0, 1, 2, 3]
    assert steps[-1] == {"op": "close", "code": 1000}
    assert next(s for s in scenarios.PRESETS["stream-bench"]({}, 0) if s["op"] == "stream")["delayMs"] == 0
