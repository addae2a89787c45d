#include "core/memory/unique_handle.h"

#include <gtest/gtest.h>

namespace ringwell {
namespace {

struct State {
    int destroyed = 0;
};
void DestroyState(State* state) { ++state->destroyed; }

using StateHandle = UniqueHandle<State, DestroyState>;
static_assert(sizeof(StateHandle) == sizeof(void*), "the deleter takes no room");

TEST(UniqueHandle, DestroysOnceAndNeverWhatWasHandedOver) {
    State kept, handedOver;
    {
        StateHandle owner(&kept);
        StateHandle other(&handedOver);
        State* taken = other.release();
        EXPECT_EQ(taken, &handedOver);
        EXPECT_EQ(other.get(), nullptr);
        StateHandle moved = std::move(owner);
        EXPECT_EQ(owner.get(), nullptr);
    }
    EXPECT_EQ(kept.destroyed, 1);
    EXPECT_EQ(handedOver.destroyed, 0);

    State replaced;
    StateHandle handle(&replaced);
    handle.reset();
    handle.reset();
    EXPECT_EQ(replaced.destroyed, 1) << "a second reset finds nothing to destroy";
}

}  // namespace
}  // namespace ringwell
