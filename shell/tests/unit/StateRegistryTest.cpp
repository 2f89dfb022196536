/*
 * Checks that StateRegistry keeps at most one owned object per type. manage takes a unique_ptr,
 * and try_get hands back that same pointer, or nullptr before anything of the type is registered.
 * sample::Counter exists only to show that an arbitrary struct is held next to BackendProcess.
 */
#include <gtest/gtest.h>

#include "lib/StateRegistry.h"
#include "lib/Supervisor.h"

namespace orvane::sample {
struct Counter {
    int value = 0;
};
}  // namespace orvane::sample

namespace orvane {
namespace {

TEST(StateRegistry, holds_one_record_per_type) {
    StateRegistry registry;
    EXPECT_EQ(registry.try_get<BackendProcess>(), nullptr);

    auto first = std::make_unique<BackendProcess>();
    BackendProcess* first_ptr = first.get();
    ASSERT_TRUE(registry.manage(std::move(first)));
    ASSERT_TRUE(registry.manage(std::make_unique<sample::Counter>(sample::Counter{7})));

    EXPECT_EQ(registry.try_get<BackendProcess>(), first_ptr);
    ASSERT_NE(registry.try_get<sample::Counter>(), nullptr);
    EXPECT_EQ(registry.try_get<sample::Counter>()->value, 7);
}

TEST(StateRegistry, a_second_registration_fails_and_keeps_the_first) {
    StateRegistry registry;
    auto first = std::make_unique<BackendProcess>();
    BackendProcess* first_ptr = first.get();
    ASSERT_TRUE(registry.manage(std::move(first)));

    // A duplicate manage fails with a message that names the type with its full namespace. The
    // object passed in is not kept, so try_get still returns the first pointer.
    Result<void> again = registry.manage(std::make_unique<BackendProcess>());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "state for type 'orvane::BackendProcess' is already being managed");
    EXPECT_EQ(registry.try_get<BackendProcess>(), first_ptr);

    ASSERT_TRUE(registry.manage(std::make_unique<sample::Counter>()));
    Result<void> counter_again = registry.manage(std::make_unique<sample::Counter>());
    ASSERT_FALSE(counter_again);
    EXPECT_EQ(counter_again.error().message,
              "state for type 'orvane::sample::Counter' is already being managed");
}

}  // namespace
}  // namespace orvane
