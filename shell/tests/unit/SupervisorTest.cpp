/*
 * Drives ensure_backend, on_exit_event and stop_backend against a fake system in which time moves
 * only when the code probes or sleeps. FakeOps answers each SupervisorOps call from settings a
 * case fills in. It logs the call, with its offset from the start, into the shared World.
 * FakeChild does the same for the spawned process and parks its exit watch in World::on_exit,
 * where a case fires it by hand. Each case then reads the log: the output and error lines, the
 * paths tested, when probes fell and how the child was stopped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lib/Supervisor.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The exact lines the supervisor writes. kAlreadyRunning is written when something already
// listens, kLaunched after a spawn, kReady or kNotReady at the end of the wait, and kStopped on
// every exit.
constexpr std::string_view kAlreadyRunning = "[plo] 检测到 7001 已有后端在运行，跳过启动";
constexpr std::string_view kLaunched = "[plo] 已拉起后端进程 (uvicorn :7001)";
constexpr std::string_view kReady = "[plo] 后端就绪 (uvicorn :7001)";
constexpr std::string_view kNotReady = "[plo] 警告：等待 10 秒后后端仍未就绪，可能启动失败，请查看后端日志";
constexpr std::string_view kStopped = "[plo] 已停止后端";

// Everything the fake system saw, in order, with the fake time it happened at.
struct Event {
    std::string what;
    Clock::duration at;
};

// start sits one hour past the clock's zero and now begins there; each Event stores now minus
// start, so logged times read as time since the case began.
struct World {
    Clock::time_point start = Clock::time_point{} + 1h;
    Clock::time_point now = start;
    std::vector<Event> events;
    std::function<void()> on_exit;  // the child's watch, while there is one
    void record(std::string what) { events.push_back({std::move(what), now - start}); }
    // Returns the events that begin with prefix, with the prefix cut off, so lines("terminate")
    // yields "" for a plain terminate and " (already gone)" otherwise.
    std::vector<std::string> lines(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.what.starts_with(prefix))
                out.push_back(e.what.substr(prefix.size()));
        return out;
    }
    std::vector<Clock::duration> times(std::string_view what) const {
        std::vector<Clock::duration> out;
        for (const auto& e : events)
            if (e.what == what)
                out.push_back(e.at);
        return out;
    }
};

// A child that ends by itself `exits_after` its launch, if that is set, as `how` says.
class FakeChild final : public ChildProcess {
public:
    // The exit time is kept as an offset from world.start. A child launched at 300 ms with
    // exits_after 1200 ms reports its exit from 1500 ms on; with no exits_after it never exits.
    FakeChild(World& world, std::optional<Clock::duration> exits_after, ChildExit how)
        : m_world(world),
          m_exits_at(exits_after ? std::optional(world.now - world.start + *exits_after) : std::nullopt),
          m_how(how) {}
    // Clears the parked watch so World keeps no callback for a released child, and logs the
    // release so cases can see when the supervisor drops it.
    ~FakeChild() override {
        m_world.record("child released");
        m_world.on_exit = nullptr;
    }
    // Which form is logged depends on has_exited() from ChildProcess; the cases expect the
    // already-gone form once the fake exit time has passed.
    void terminate() override { m_world.record(has_exited() ? "terminate (already gone)" : "terminate"); }
    void wait() override { m_world.record("wait"); }
    // Reports the configured exit from m_exits_at onward and nothing before, so every poll agrees
    // on one fixed fake end time.
    std::optional<ChildExit> exit_status() override {
        if (m_exits_at && m_world.now - m_world.start >= *m_exits_at)
            return m_how;
        return std::nullopt;
    }
    // Nothing here runs the callback; a case calls world.on_exit itself to play the main loop
    // noticing the exit.
    void watch_exit(std::function<void()> on_exit) override {
        m_world.record("watch");
        m_world.on_exit = std::move(on_exit);
    }

private:
    World& m_world;
    std::optional<Clock::duration> m_exits_at;
    ChildExit m_how;
};

// The fake clock only moves when the supervisor probes or sleeps; a wait that stopped doing
// either would spin for ever. Far more probes than any 10 s wait makes fail the case instead.
constexpr int kProbeLimit = 1000;
// Thrown from probe to unwind out of a wait that never ends; ADD_FAILURE alone would record the
// failure but leave the loop spinning.
struct RunawayWait {};

// By default nothing listens, both kSettings paths exist and spawning works. The child never ends
// on its own, and it exits with code 1 if a case sets child_exits_after.
class FakeOps final : public SupervisorOps {
public:
    explicit FakeOps(World& world) : m_world(world) {}

    // What the system looks like.
    std::function<bool(Clock::duration)> listening = [](Clock::duration) { return false; };
    std::set<std::string> existing = {"/srv/backend", "/usr/bin/python3"};
    std::optional<Error> spawn_error;
    std::optional<Clock::duration> child_exits_after;
    ChildExit child_exit{ChildExit::Kind::Code, 1};
    // Fake time each probe takes; at zero, every probe happens at the instant it starts.
    Clock::duration probe_cost = 0ms;
    std::optional<SpawnOptions> spawned;

    // The count covers the whole case, so kProbeLimit bounds all waits together, not each one.
    bool probe() override {
        if (++m_probes > kProbeLimit) {
            ADD_FAILURE() << "the readiness wait does not end";
            throw RunawayWait{};
        }
        m_world.record("probe");
        // listening is asked with the time the probe starts, before probe_cost is added. A probe
        // that begins before the port opens therefore reports it closed, even if it ends after.
        bool up = listening(m_world.now - m_world.start);
        m_world.now += probe_cost;
        return up;
    }
    bool path_exists(const std::string& path) override {
        m_world.record("exists " + path);
        return existing.count(path) != 0;
    }
    // spawn is logged before spawn_error is checked, so a failed spawn still counts as attempted.
    // The FakeChild takes its launch time from the World's clock at this call.
    Result<std::unique_ptr<ChildProcess>> spawn(const SpawnOptions& options) override {
        m_world.record("spawn");
        spawned = options;
        if (spawn_error)
            return err(*spawn_error);
        return std::unique_ptr<ChildProcess>(
            std::make_unique<FakeChild>(m_world, child_exits_after, child_exit));
    }
    Clock::time_point now() override { return m_world.now; }
    void sleep(std::chrono::milliseconds d) override {
        m_world.record("sleep " + std::to_string(d.count()));
        m_world.now += d;
    }
    void out_line(std::string_view line) override { m_world.record("out: " + std::string(line)); }
    void err_line(std::string_view line) override { m_world.record("err: " + std::string(line)); }

private:
    World& m_world;
    int m_probes = 0;
};

// Both paths are in FakeOps::existing by default, so a launch passes its checks unless a case
// removes one.
const BackendSettings kSettings{"/srv/backend", "/usr/bin/python3"};

// world is declared first because ops holds a reference to it. backend comes last, so it is
// destroyed first, while its FakeChild can still log to world.
class Supervisor : public ::testing::Test {
protected:
    World world;
    FakeOps ops{world};
    BackendProcess backend;
};

// When the start probe already finds a listener, no path is tested, nothing is spawned and no
// child is kept, so the exit writes kStopped without terminating anything.
TEST_F(Supervisor, a_listening_backend_is_used_and_never_stopped) {
    ops.listening = [](Clock::duration) { return true; };
    ensure_backend(backend, ops, kSettings);

    EXPECT_EQ(world.lines("out: "), (std::vector<std::string>{std::string(kAlreadyRunning)}));
    EXPECT_TRUE(world.lines("err: ").empty());
    EXPECT_TRUE(world.lines("exists ").empty()) << "no directory test when something listens";
    EXPECT_TRUE(world.lines("spawn").empty());
    EXPECT_EQ(backend.child, nullptr);

    on_exit_event(backend, ops);
    EXPECT_EQ(world.lines("out: ").back(), kStopped);
    EXPECT_TRUE(world.lines("terminate").empty());
}

// One launch that fails before any child exists; PrintTo gives gtest the case name instead of a
// byte dump.
struct LaunchFailure {
    std::string_view name;
    std::set<std::string> existing;
    std::optional<Error> spawn_error;
    std::string err_line;
    std::vector<std::string> paths_tested;
    bool spawn_attempted;
    friend void PrintTo(const LaunchFailure& c, std::ostream* os) { *os << c.name; }
};

class SupervisorLaunchFailure : public ::testing::TestWithParam<LaunchFailure> {};

// paths_tested shows that the directory is tested before the interpreter, and that a missing
// directory skips the interpreter test altogether.
TEST_P(SupervisorLaunchFailure, writes_one_error_line_and_stores_nothing) {
    const LaunchFailure& c = GetParam();
    World world;
    FakeOps ops(world);
    BackendProcess backend;
    ops.existing = c.existing;
    ops.spawn_error = c.spawn_error;

    ensure_backend(backend, ops, kSettings);

    EXPECT_EQ(world.lines("err: "), (std::vector<std::string>{c.err_line}));
    EXPECT_TRUE(world.lines("out: ").empty());
    EXPECT_EQ(world.lines("exists "), c.paths_tested);
    EXPECT_EQ(world.lines("spawn").size(), c.spawn_attempted ? 1u : 0u);
    EXPECT_EQ(world.lines("probe").size(), 1u) << "no readiness wait after a failed launch";
    EXPECT_EQ(backend.child, nullptr);

    on_exit_event(backend, ops);
    EXPECT_EQ(world.lines("out: "), (std::vector<std::string>{std::string(kStopped)}));
}

// In spawn_failing, the spawn error's message appears unchanged after the common prefix; the two
// missing-path cases name the path that was missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SupervisorLaunchFailure,
    ::testing::Values(LaunchFailure{"directory_missing",
                                    {"/usr/bin/python3"},
                                    std::nullopt,
                                    "[plo] 启动后端失败: 后端目录不存在: /srv/backend",
                                    {"/srv/backend"},
                                    false},
                      LaunchFailure{"interpreter_missing",
                                    {"/srv/backend"},
                                    std::nullopt,
                                    "[plo] 启动后端失败: Python 环境不存在: /usr/bin/python3",
                                    {"/srv/backend", "/usr/bin/python3"},
                                    false},
                      LaunchFailure{"spawn_failing",
                                    {"/srv/backend", "/usr/bin/python3"},
                                    Error{2, "No such file or directory (os error 2)"},
                                    "[plo] 启动后端失败: No such file or directory (os error 2)",
                                    {"/srv/backend", "/usr/bin/python3"},
                                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// listening is false only at time zero. The start probe sees nothing, so the launch goes ahead,
// and the first probe after a pause, at 500 ms, finds the port open.
TEST_F(Supervisor, launches_the_interpreter_with_the_seven_arguments_in_the_backend_dir) {
    ops.listening = [](Clock::duration t) { return t > 0ms; };
    ensure_backend(backend, ops, kSettings);

    ASSERT_TRUE(ops.spawned);
    EXPECT_EQ(ops.spawned->program, "/usr/bin/python3");
    EXPECT_EQ(ops.spawned->args, (std::vector<std::string>{"-m", "uvicorn", "main:app", "--host", "127.0.0.1",
                                                           "--port", "7001"}));
    EXPECT_EQ(ops.spawned->working_dir, "/srv/backend");
    EXPECT_NE(backend.child, nullptr);
}

// With probe_cost zero, the launch and its first probe fall at 0 ms and later probes at 500 ms
// steps. The probe at 3000 ms sees nothing and the one at 3500 ms sees the port, so kReady is
// logged at 3500 ms, inside 3200 to 3700 ms.
TEST_F(Supervisor, a_port_opening_after_3_s_is_reported_within_one_probe_and_one_pause) {
    const auto opens_at = 3200ms;
    ops.listening = [&](Clock::duration t) { return t >= opens_at; };
    ensure_backend(backend, ops, kSettings);

    EXPECT_EQ(world.lines("out: "), (std::vector<std::string>{std::string(kLaunched), std::string(kReady)}));
    EXPECT_TRUE(world.lines("err: ").empty());
    const auto ready_at = world.times("out: " + std::string(kReady)).at(0);
    EXPECT_GE(ready_at, opens_at);
    EXPECT_LE(ready_at, opens_at + kProbePause);

    // The first probe after the launch comes at once, then one 500 ms pause between probes.
    std::vector<std::string> after_launch;
    // launched turns true on the kLaunched event itself, so collection starts with the event after
    // it.
    bool launched = false;
    for (const auto& e : world.events) {
        if (launched && after_launch.size() < 4)
            after_launch.push_back(e.what);
        launched = launched || e.what == "out: " + std::string(kLaunched);
    }
    EXPECT_EQ(after_launch, (std::vector<std::string>{"probe", "sleep 500", "probe", "sleep 500"}));
    EXPECT_NE(backend.child, nullptr);
}

// At 300 ms per probe, the start probe moves the clock to 300 ms, so the launch falls at 300 ms
// and the deadline at 300 ms plus kReadyTimeout.
TEST_F(Supervisor, a_port_that_never_opens_ends_with_the_warning_at_the_deadline) {
    ops.probe_cost = 300ms;  // a probe that begins just before the deadline is still made
    ensure_backend(backend, ops, kSettings);

    EXPECT_EQ(world.lines("out: "), (std::vector<std::string>{std::string(kLaunched)}));
    ASSERT_EQ(world.lines("err: "), (std::vector<std::string>{std::string(kNotReady)}));

    const auto launched_at = world.times("out: " + std::string(kLaunched)).at(0);
    const auto deadline = launched_at + kReadyTimeout;
    const auto warned_at = world.times("err: " + std::string(kNotReady)).at(0);
    EXPECT_GE(warned_at, deadline);
    EXPECT_LE(warned_at, deadline + ops.probe_cost + kProbePause);
    for (auto probed_at : world.times("probe"))
        EXPECT_LT(probed_at, deadline) << "the deadline is tested before every probe";
    // Probes after the launch come every 800 ms: 300 ms of probe plus the 500 ms pause. With a 10
    // s kReadyTimeout they start at 300, 1100, and so on up to 9900 ms, which makes 13 that begin
    // before the 10300 ms deadline.
    EXPECT_EQ(world.times("probe").size(), 1u + 13u);  // the start probe, then every 800 ms

    ASSERT_NE(backend.child, nullptr) << "the child stays stored";
    on_exit_event(backend, ops);
    EXPECT_EQ(backend.child, nullptr);
    std::vector<std::string> tail_what;
    for (auto it = world.events.end() - 4; it != world.events.end(); ++it)
        tail_what.push_back(it->what);
    EXPECT_EQ(tail_what, (std::vector<std::string>{"terminate", "wait", "child released",
                                                   "out: " + std::string(kStopped)}));
}

// The fake child's exit time equals its launch time, so the exit logs terminate in its
// already-gone form, yet wait and the release still follow.
TEST_F(Supervisor, a_child_that_already_ended_is_stopped_without_fuss) {
    ops.child_exits_after = 0ms;
    ensure_backend(backend, ops, kSettings);  // never becomes ready
    on_exit_event(backend, ops);

    std::vector<std::string> tail;
    for (auto it = world.events.end() - 4; it != world.events.end(); ++it)
        tail.push_back(it->what);
    EXPECT_EQ(tail, (std::vector<std::string>{"terminate (already gone)", "wait", "child released",
                                              "out: " + std::string(kStopped)}));
}

// A backend that crashes on import: the wait ends at the first probe after the child is gone,
// with a line that says it ended and how, instead of the time-out warning at the deadline.
struct EarlyExit {
    std::string_view name;
    Clock::duration exits_after;
    // An upper bound on the time from kLaunched to the exit line. The exit is noticed at the next
    // 500 ms step, so an exit at 1200 ms is told by 1500 ms and one at 9800 ms by 10000 ms.
    Clock::duration warned_by;
    // The Kind picks the wording of the line: an exit code, a signal number, or, for Unknown, no
    // detail at all.
    ChildExit how;
    std::string_view line;
    friend void PrintTo(const EarlyExit& c, std::ostream* os) { *os << c.name; }
};

class SupervisorEarlyExit : public ::testing::TestWithParam<EarlyExit> {};

TEST_P(SupervisorEarlyExit, ends_the_wait_with_the_exit_line_and_keeps_the_child_for_the_exit) {
    World world;
    FakeOps ops(world);
    BackendProcess backend;
    ops.child_exits_after = GetParam().exits_after;
    ops.child_exit = GetParam().how;
    ensure_backend(backend, ops, kSettings);

    const std::string line(GetParam().line);
    EXPECT_EQ(world.lines("out: "), (std::vector<std::string>{std::string(kLaunched)}));
    ASSERT_EQ(world.lines("err: "), (std::vector<std::string>{line})) << "and not the time-out warning";
    const auto launched_at = world.times("out: " + std::string(kLaunched)).at(0);
    const auto warned_at = world.times("err: " + line).at(0);
    EXPECT_LE(warned_at - launched_at, GetParam().warned_by);
    EXPECT_EQ(world.events.back().what, "err: " + line) << "no pause after the line";
    EXPECT_TRUE(world.lines("watch").empty()) << "a child reaped during the start-up is not watched";

    // The child stays stored after an early exit, so on_exit_event still calls terminate on it.
    ASSERT_NE(backend.child, nullptr);
    on_exit_event(backend, ops);
    // Because lines strips the "terminate" prefix, this asserts exactly one terminate, and that it
    // was the already-gone form.
    EXPECT_EQ(world.lines("terminate"), (std::vector<std::string>{" (already gone)"}));
    EXPECT_EQ(world.lines("out: ").back(), kStopped);
}

using Kind = ChildExit::Kind;
INSTANTIATE_TEST_SUITE_P(
    Cases, SupervisorEarlyExit,
    ::testing::Values(EarlyExit{"before_the_first_probe",
                                0ms,
                                0ms,
                                {Kind::Code, 1},
                                "[plo] 后端进程在启动期间已退出（退出码 1），请查看后端日志"},
                      EarlyExit{"between_two_probes",
                                1200ms,
                                1500ms,
                                {Kind::Code, 3},
                                "[plo] 后端进程在启动期间已退出（退出码 3），请查看后端日志"},
                      EarlyExit{"just_before_the_deadline",
                                9800ms,
                                10000ms,
                                {Kind::Signal, 9},
                                "[plo] 后端进程在启动期间已退出（被信号 9 终止），请查看后端日志"},
                      EarlyExit{"reaped_elsewhere",
                                500ms,
                                1000ms,
                                {Kind::Unknown, 0},
                                "[plo] 后端进程在启动期间已退出，请查看后端日志"}),
    [](const auto& info) { return std::string(info.param.name); });

// At the 1000 ms probe the port is open and the child has ended, both at once; the case expects
// readiness to win, with kReady and no exit line.
TEST_F(Supervisor, a_child_that_ends_after_opening_the_port_was_ready) {
    ops.listening = [](Clock::duration t) { return t >= 1000ms; };
    ops.child_exits_after = 1000ms;  // e.g. it handed the port to a process of its own
    ensure_backend(backend, ops, kSettings);
    EXPECT_EQ(world.lines("out: "), (std::vector<std::string>{std::string(kLaunched), std::string(kReady)}));
    EXPECT_TRUE(world.lines("err: ").empty());
}

// A backend that ends later (killed, crashed) is reaped from the main loop and told once on
// standard error; it is not started again, and the exit neither signals nor waits for it anew.
struct LaterEnd {
    std::string_view name;
    std::function<bool(Clock::duration)> listening;
    ChildExit how;
    std::string_view line;
    friend void PrintTo(const LaterEnd& c, std::ostream* os) { *os << c.name; }
};

class SupervisorLaterEnd : public ::testing::TestWithParam<LaterEnd> {};

// The child ends an hour after launch, well past any start-up wait. Moving the clock an hour and
// calling world.on_exit plays the main loop reaping it, which must add exactly one error line and
// no second spawn.
TEST_P(SupervisorLaterEnd, is_told_once_in_the_start_up_failures_words_and_not_restarted) {
    World world;
    FakeOps ops(world);
    BackendProcess backend;
    ops.listening = GetParam().listening;
    ops.child_exits_after = 1h;
    ops.child_exit = GetParam().how;
    ensure_backend(backend, ops, kSettings);
    // For ended_after_the_time_out_warning, the start-up has already written kNotReady, so the
    // expected lines are that plus the new one.
    const auto lines_at_start_up = world.lines("err: ");
    ASSERT_TRUE(world.on_exit) << "the child is watched once the start-up is over";
    EXPECT_EQ(world.events.back().what, "watch");

    world.now += 1h;
    world.on_exit();
    std::vector<std::string> lines = lines_at_start_up;
    lines.emplace_back(GetParam().line);
    EXPECT_EQ(world.lines("err: "), lines);
    EXPECT_EQ(world.lines("spawn").size(), 1u);

    on_exit_event(backend, ops);
    EXPECT_EQ(world.lines("terminate"), (std::vector<std::string>{" (already gone)"}));
    EXPECT_EQ(world.lines("out: ").back(), kStopped);
    EXPECT_EQ(world.lines("err: "), lines) << "nothing more at the exit";
}

INSTANTIATE_TEST_SUITE_P(Cases, SupervisorLaterEnd,
                         ::testing::Values(LaterEnd{"killed_once_ready",
                                                    [](Clock::duration t) { return t > 0ms; },
                                                    {Kind::Signal, 9},
                                                    "[plo] 后端进程已退出（被信号 9 终止），请查看后端日志"},
                                           LaterEnd{"crashed_once_ready",
                                                    [](Clock::duration t) { return t > 0ms; },
                                                    {Kind::Code, 1},
                                                    "[plo] 后端进程已退出（退出码 1），请查看后端日志"},
                                           LaterEnd{"ended_after_the_time_out_warning",
                                                    [](Clock::duration) { return false; },
                                                    {Kind::Code, 0},
                                                    "[plo] 后端进程已退出（退出码 0），请查看后端日志"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both exits write kStopped, but the first leaves the slot empty, so the second has no child to
// terminate.
TEST_F(Supervisor, every_exit_writes_the_last_line_but_stops_the_child_once) {
    ops.listening = [](Clock::duration t) { return t > 0ms; };
    ensure_backend(backend, ops, kSettings);
    on_exit_event(backend, ops);
    on_exit_event(backend, ops);
    EXPECT_EQ(world.lines("terminate").size(), 1u);
    EXPECT_EQ(world.lines("out: " + std::string(kStopped)).size(), 2u);
}

// A slot that holds nothing is returned still empty.
TEST(StopBackend, an_empty_slot_is_left_alone) {
    std::unique_ptr<ChildProcess> slot;
    stop_backend(slot);
    EXPECT_EQ(slot, nullptr);
}

// Only the shape of the defaults is checked, not their values.
TEST(BackendSettings, defaults_are_the_compiled_in_options) {
    BackendSettings s = default_backend_settings();
    EXPECT_FALSE(s.backend_dir.empty());
    EXPECT_EQ(s.backend_dir.front(), '/') << "an absolute path";
    EXPECT_FALSE(s.python_exe.empty());
}

}  // namespace
}  // namespace orvane
