#include "core/thread/critical_section.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/thread/event.h"

namespace ringwell {
namespace {

bool FreeForAnotherThread(CVsCriticalSection& section) {
    bool free = false;
    std::thread other([&] {
        free = section.TryLock();
        if (free) section.Unlock();
    });
    other.join();
    return free;
}

TEST(CriticalSectionTest, NestedGuardLocksLeaveTheSectionOnce) {
    CVsCriticalSection section;
    {
        CVsSingleLock guard(section);
        guard.Lock();
        EXPECT_EQ(section.GetHoldCount(), 1);
        guard.Unlock();
        EXPECT_TRUE(guard.IsLocked());
        EXPECT_FALSE(FreeForAnotherThread(section));
        {
            CVsSingleLock inner(section);  // the same thread enters again
            EXPECT_EQ(section.GetHoldCount(), 2);
        }
        guard.Lock();  // destroyed while locked twice: the section is left once
    }
    EXPECT_EQ(section.GetHoldCount(), 0);
    EXPECT_TRUE(FreeForAnotherThread(section));
}

TEST(CriticalSectionTest, UnlockWithoutLockIsHarmless) {
    CVsCriticalSection section;
    CVsSingleLock guard(section);
    guard.Unlock();
    guard.Unlock();
    EXPECT_FALSE(guard.IsLocked());
    EXPECT_TRUE(FreeForAnotherThread(section));
}

TEST(CriticalSectionTest, CountersAndSectionHoldAcrossThreads) {
    CVsCriticalSection section;
    std::atomic<std::int32_t> counter{0};
    long guarded = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                VsInterlockedIncrement(counter);
                const CVsSingleLock lock(section);
                ++guarded;
            }
            for (int i = 0; i < 5000; ++i) VsInterlockedDecrement(counter);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter.load(), 20000);
    EXPECT_EQ(guarded, 40000);
    EXPECT_EQ(VsInterlockedIncrement(counter), 20001);
    EXPECT_EQ(VsInterlockedDecrement(counter), 20000);
}

TEST(EventTest, WaitResults) {
    CVsEvent manual;
    EXPECT_EQ(manual.Wait(1), CVsEvent::kTimedOut);
    manual.Set();
    EXPECT_EQ(manual.Wait(0), CVsEvent::kSignalled);
    EXPECT_EQ(manual.Wait(kVsInfinite), CVsEvent::kSignalled);  // stays set
    manual.Reset();
    EXPECT_EQ(manual.Wait(0), CVsEvent::kTimedOut);
    manual.Close();
    EXPECT_EQ(manual.Wait(kVsInfinite), CVsEvent::kFailed);
    EXPECT_TRUE(manual.Create());
    EXPECT_EQ(manual.Wait(0), CVsEvent::kTimedOut);

    CVsEvent automatic(CVsEvent::Mode::Automatic);
    automatic.Set();
    EXPECT_EQ(automatic.Wait(0), CVsEvent::kSignalled);
    EXPECT_EQ(automatic.Wait(0), CVsEvent::kTimedOut);  // consumed
}

TEST(EventTest, SetReleasesAWaiterOnAnotherThread) {
    CVsEvent event;
    std::thread waiter([&] { EXPECT_EQ(event.Wait(kVsInfinite), CVsEvent::kSignalled); });
    event.Set();
    waiter.join();
}

}  // namespace
}  // namespace ringwell
