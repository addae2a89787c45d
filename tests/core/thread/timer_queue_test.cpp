#include "core/thread/timer_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace ringwell {
namespace {

// Records every notification; an optional action runs inside Notify.
class Target final : public CVsSimpleComponent, public IVsNotify {
  public:
    using Action = std::function<void(std::uint32_t id, std::uint32_t reason)>;
    explicit Target(int* destroyed = nullptr) : destroyed_(destroyed) { ExposeInterface<IVsNotify>(this); }

    std::int32_t Notify(std::uint32_t id, std::uint32_t reason) override {
        {
            const std::scoped_lock lock(mutex_);
            calls_.emplace_back(id, reason);
        }
        if (action) action(id, reason);
        return 0;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Calls() {
        const std::scoped_lock lock(mutex_);
        return calls_;
    }
    Action action;

  protected:
    ~Target() override {
        if (destroyed_) ++*destroyed_;
    }

  private:
    int* destroyed_;
    std::mutex mutex_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls_;
};

using Calls = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

class TimerQueueTest : public ::testing::Test {
  protected:
    ManualTickClock clock{1000};
    ComponentPtr<CVsTimerQueue> queue = MakeComponent<CVsTimerQueue>(clock);
};

TEST_F(TimerQueueTest, OneShotOfPeriodZeroFiresOnTheNextPassAndIsReleased) {
    auto target = MakeComponent<Target>();
    const std::uint32_t id = queue->Add(target.get(), 0, false);
    EXPECT_EQ(target->GetRefCount(), 2);
    queue->Process();
    EXPECT_EQ(target->Calls(), (Calls{{id, kTimerFired}, {id, kTimerFinished}}));
    EXPECT_EQ(target->GetRefCount(), 1);
    EXPECT_EQ(queue->GetCount(), 0u);
}

TEST_F(TimerQueueTest, IdsStartAtOneAndGrow) {
    auto target = MakeComponent<Target>();
    EXPECT_EQ(queue->Add(nullptr, 10, true), 0u);
    EXPECT_EQ(queue->Add(target.get(), 10, true), 1u);
    EXPECT_EQ(queue->Add(target.get(), 10, true), 2u);
    EXPECT_TRUE(queue->Remove(1));
    EXPECT_EQ(queue->Add(target.get(), 10, true), 3u);
}

TEST_F(TimerQueueTest, RepeatingEntryDropsTheMissedPeriods) {
    auto target = MakeComponent<Target>();
    const std::uint32_t id = queue->Add(target.get(), 100, true);
    queue->Process();
    EXPECT_TRUE(target->Calls().empty());  // not due yet
    clock.Advance(100);
    queue->Process();
    EXPECT_EQ(queue->NextDue(), 1200u);  // exactly one period on
    clock.Advance(1000);                 // the queue was held up for a second
    queue->Process();
    queue->Process();
    EXPECT_EQ(target->Calls(), (Calls{{id, kTimerFired}, {id, kTimerFired}}));
    EXPECT_EQ(queue->NextDue(), 2200u);  // a period after that pass, not ten behind
}

TEST_F(TimerQueueTest, RemoveCancelsOnce) {
    auto target = MakeComponent<Target>();
    const std::uint32_t id = queue->Add(target.get(), 50, true);
    EXPECT_TRUE(queue->Remove(id));
    EXPECT_FALSE(queue->Remove(id));
    EXPECT_FALSE(queue->Remove(0));
    EXPECT_EQ(target->Calls(), (Calls{{id, kTimerCancelled}}));
    EXPECT_EQ(target->GetRefCount(), 1);
}

TEST_F(TimerQueueTest, DestroyingTheQueueFinishesEveryEntry) {
    auto first = MakeComponent<Target>();
    auto second = MakeComponent<Target>();
    const std::uint32_t a = queue->Add(first.get(), 50, true);
    const std::uint32_t b = queue->Add(second.get(), 5000, false);
    queue.reset();
    EXPECT_EQ(first->Calls(), (Calls{{a, kTimerFinished}}));
    EXPECT_EQ(second->Calls(), (Calls{{b, kTimerFinished}}));
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
}

// A target whose only owner is its entry removes that entry from its own Notify.
TEST_F(TimerQueueTest, TargetMayRemoveItselfInItsCallback) {
    int destroyed = 0;
    auto target = MakeComponent<Target>(&destroyed);
    Target* raw = target.get();
    std::uint32_t id = 0;
    target->action = [this, &id, &raw](std::uint32_t firing, std::uint32_t reason) {
        if (reason != kTimerFired) return;
        EXPECT_EQ(firing, id);
        EXPECT_TRUE(queue->Remove(firing));
        // Still alive after its entry, the last owner, let it go: the rest of this call may use it.
        EXPECT_EQ(raw->Calls().size(), 2u);
    };
    id = queue->Add(target.get(), 0, true);
    target.reset();  // the entry holds the last reference
    queue->Process();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(queue->GetCount(), 0u);
}

TEST_F(TimerQueueTest, CallbackMayRemoveTheEntryTheWalkVisitsNext) {
    auto first = MakeComponent<Target>();
    auto second = MakeComponent<Target>();
    auto third = MakeComponent<Target>();
    queue->Add(first.get(), 0, true);
    const std::uint32_t b = queue->Add(second.get(), 0, true);
    const std::uint32_t c = queue->Add(third.get(), 0, true);
    first->action = [&](std::uint32_t, std::uint32_t reason) {
        if (reason == kTimerFired) {
            queue->Remove(b);
            queue->Add(second.get(), 0, false);  // added during the walk: due, but from the next pass
        }
    };
    queue->Process();
    EXPECT_EQ(second->Calls(), (Calls{{b, kTimerCancelled}}));
    EXPECT_EQ(third->Calls(), (Calls{{c, kTimerFired}}));
    EXPECT_EQ(queue->GetCount(), 3u);
}

TEST_F(TimerQueueTest, ACallbackMayFinishAnotherWhileTheOneShotEnds) {
    auto target = MakeComponent<Target>();
    std::uint32_t id = 0;
    // Removing its own one-shot entry from the final call finds nothing: the entry is gone already.
    target->action = [&](std::uint32_t firing, std::uint32_t reason) {
        if (reason == kTimerFinished) {
            EXPECT_FALSE(queue->Remove(firing));
        }
    };
    id = queue->Add(target.get(), 0, false);
    queue->Process();
    EXPECT_EQ(target->Calls(), (Calls{{id, kTimerFired}, {id, kTimerFinished}}));
}

// The queue's own thread sleeps until the entry is due and fires it there.
TEST(TimerQueueThreadTest, ThreadFiresDueEntries) {
    auto queue = MakeComponent<CVsTimerQueue>();
    const auto thread = queue->Start(40, 2);
    ASSERT_TRUE(thread);
    EXPECT_FALSE(queue->Start(40, 2));  // one thread to a queue
    auto target = MakeComponent<Target>();
    CVsEvent finished;
    target->action = [&](std::uint32_t, std::uint32_t reason) {
        if (reason == kTimerFinished) finished.Set();
    };
    const std::uint32_t id = queue->Add(target.get(), 1, false);
    EXPECT_EQ(finished.Wait(kVsInfinite), CVsEvent::kSignalled);
    EXPECT_EQ(target->Calls(), (Calls{{id, kTimerFired}, {id, kTimerFinished}}));
    queue->Stop(thread);
    EXPECT_FALSE(thread->IsRunning());
    // Entries added while no thread runs wait for the next one.
    finished.Reset();
    queue->Add(target.get(), 0, false);
    EXPECT_EQ(queue->GetCount(), 1u);
    const auto again = queue->Start(40, kNormalPriority);
    ASSERT_TRUE(again);
    EXPECT_EQ(finished.Wait(kVsInfinite), CVsEvent::kSignalled);
    queue->Stop(again);
}

TEST(TimerQueueThreadTest, StopIgnoresAThreadOfAnotherQueue) {
    auto queue = MakeComponent<CVsTimerQueue>();
    auto other = MakeComponent<CVsTimerQueue>();
    const auto thread = queue->Start(40, kNormalPriority);
    other->Stop(thread);
    EXPECT_TRUE(thread->IsRunning());
    queue->Stop(thread);
    EXPECT_FALSE(thread->IsRunning());
}

}  // namespace
}  // namespace ringwell
