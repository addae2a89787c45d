#include "core/thread/work_dispatcher.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include "core/thread/fake_manager.h"
#include "core/thread/registrar_window.h"

namespace ringwell {
namespace {

using testing::CurrentThreadId;
using testing::FakeManager;

// Components on three threads: each gets its phases on its own thread, posts to it run in the order made,
// and stopping runs everything that was posted.
TEST(WorkDispatcherTest, ThreeComponentsOnThreeThreads) {
    CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
    constexpr int kPosts = 2000;
    std::array<VsThreadId, 3> threads{};
    std::array<ComponentPtr<FakeManager>, 3> managers;
    std::array<std::vector<int>, 3> received;
    for (std::size_t i = 0; i < 3; ++i) {
        threads[i] = dispatcher.Start(i == 0 ? kNormalPriority : 1, false);
        ASSERT_NE(threads[i], 0u);
        managers[i] = MakeComponent<FakeManager>();
        ASSERT_TRUE(dispatcher.RegisterComponent(managers[i].get(), VsWorkTarget::ForThread(threads[i])));
    }
    dispatcher.WaitAllStarted();
    EXPECT_EQ(dispatcher.GetThreadCount(), 3u);

    dispatcher.Notify(1, true);
    dispatcher.Notify(2, true);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto calls = managers[i]->Calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0], (FakeManager::Call{"start", 1, threads[i]}));
        EXPECT_EQ(calls[1], (FakeManager::Call{"start", 2, threads[i]}));
    }

    for (int n = 0; n < kPosts; ++n)
        for (std::size_t i = 0; i < 3; ++i) {
            CVsWorkDispatcher::PostWork(VsWorkTarget::ForThread(threads[i]),
                                        [&received, i, n, id = threads[i]] {
                                            EXPECT_EQ(CurrentThreadId(), id);
                                            received[i].push_back(n);
                                        });
        }

    dispatcher.Notify(5, true);
    dispatcher.Notify(6, true);
    dispatcher.Terminate();
    EXPECT_EQ(dispatcher.GetThreadCount(), 0u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(received[i].size(), static_cast<std::size_t>(kPosts));
        for (int n = 0; n < kPosts; ++n) ASSERT_EQ(received[i][static_cast<std::size_t>(n)], n);
        const auto calls = managers[i]->Calls();
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[3], (FakeManager::Call{"stop", 6, threads[i]}));
        EXPECT_EQ(managers[i]->GetRefCount(), 1);  // the dispatcher gave its reference back
    }
}

TEST(WorkDispatcherTest, PhasesReachTheirHandlers) {
    CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
    // A manager on the notifying thread itself: Notify runs its phases while it waits.
    auto manager = MakeComponent<FakeManager>();
    ASSERT_TRUE(dispatcher.RegisterComponent(manager.get(),
                                             VsWorkTarget::ForQueue(CVsMessageQueue::ForCurrentThread())));
    EXPECT_FALSE(dispatcher.RegisterComponent(manager.get(), VsWorkTarget::ForThread(1)));  // listed already
    for (const std::int32_t phase : {0, 3, 4, 7, 8, -1}) dispatcher.Notify(phase, true);
    const VsThreadId me = CurrentThreadId();
    EXPECT_EQ(manager->Calls(), (std::vector<FakeManager::Call>{{"start", 0, me},
                                                                {"start", 3, me},
                                                                {"stop", 4, me},
                                                                {"stop", 7, me},
                                                                {"phase", 8, me},
                                                                {"phase", 0xFFFFFFFF, me}}));
    dispatcher.ReleaseComponents();
    EXPECT_EQ(manager->GetRefCount(), 1);
    dispatcher.Notify(1, true);  // nobody listed: returns at once
    EXPECT_EQ(manager->Calls().size(), 6u);
}

TEST(WorkDispatcherTest, NamedTargetsAreFoundWithoutRegardToCase) {
    CVsWorkDispatcher dispatcher;
    const VsWorkTarget here = VsWorkTarget::ForQueue(CVsMessageQueue::ForCurrentThread());
    auto manager = MakeComponent<FakeManager>();
    int implementation = 0;
    int published = 0;
    constexpr std::string_view kName = "{CD2D6B51-BB8B-4162-9E34-208D6766A8C5}";

    // Incomplete registrations are ignored.
    dispatcher.AddNamedTarget(kName, here, nullptr, manager.get(), manager->ProxyComponent(), &published,
                              nullptr);
    dispatcher.AddNamedTarget(kName, VsWorkTarget(), &implementation, manager.get(),
                              manager->ProxyComponent(), &published, nullptr);
    EXPECT_EQ(dispatcher.FindNamedTarget(kName), nullptr);
    EXPECT_EQ(manager->GetRefCount(), 1);

    dispatcher.AddNamedTarget(kName, here, &implementation, manager.get(), manager->ProxyComponent(),
                              &published, manager.get());
    EXPECT_EQ(manager->GetRefCount(), 3);  // the registration's and the phase list's
    EXPECT_EQ(dispatcher.FindNamedTarget("{cd2d6b51-bb8b-4162-9e34-208d6766a8c5}"), &published);
    EXPECT_EQ(dispatcher.FindNamedImplementation(kName), &implementation);
    EXPECT_EQ(dispatcher.FindNamedTarget("{CD2D6B51-BB8B-4162-9E34-208D6766A8C6}"), nullptr);
    EXPECT_EQ(dispatcher.FindNamedTargetAddRef(kName), &published);
    EXPECT_EQ(manager->GetRefCount(), 4);
    manager->Release();

    // A second name for a manager already listed is recorded without joining the phases again.
    dispatcher.AddNamedTarget("second", here, &implementation, manager.get(), manager->ProxyComponent(),
                              &published, manager.get());
    EXPECT_EQ(manager->GetRefCount(), 4);
    dispatcher.RemoveNamedTarget("SECOND");
    EXPECT_EQ(manager->GetRefCount(), 3);
    EXPECT_EQ(dispatcher.FindNamedTarget("second"), nullptr);

    dispatcher.RemoveNamedTarget("{cd2d6b51-BB8B-4162-9e34-208D6766A8C5}");
    EXPECT_EQ(manager->GetRefCount(), 1);
    EXPECT_EQ(dispatcher.FindNamedTarget(kName), nullptr);
    dispatcher.RemoveNamedTarget(kName);  // nothing left: harmless

    // Without a name the proxy is only bound.
    dispatcher.AddNamedTarget("", here, &implementation, manager.get(), manager->ProxyComponent(), &published,
                              manager.get());
    EXPECT_EQ(manager->GetRefCount(), 1);

    dispatcher.AddNamedTarget(kName, here, &implementation, manager.get(), manager->ProxyComponent(),
                              &published, manager.get());
    dispatcher.RemoveAllNamedTargets();
    EXPECT_EQ(manager->GetRefCount(), 1);
}

TEST(WorkDispatcherTest, ExecuteWorkTakesOnlyWork) {
    ThreadMessage other;
    other.id = kVsUserMessage;
    EXPECT_FALSE(CVsWorkDispatcher::ExecuteWork(other));
    ThreadMessage empty;
    empty.id = kVsWorkMessage;
    EXPECT_FALSE(CVsWorkDispatcher::ExecuteWork(empty));
    int ran = 0;
    ThreadMessage work;
    work.id = kVsWorkMessage;
    work.work = [&] { ++ran; };
    EXPECT_TRUE(CVsWorkDispatcher::ExecuteWork(work));
    EXPECT_EQ(ran, 1);
}

TEST(WorkDispatcherTest, ItemsOfTheOlderFormRunWithTheirArgument) {
    struct Item final : IVsWorkItem {
        std::uintptr_t seen = 0;
        void Execute(std::uintptr_t argument) override { seen = argument; }
    } item;
    CVsWorkDispatcher dispatcher;
    const VsThreadId thread = dispatcher.Start(false);
    CVsWorkDispatcher::PostWork(nullptr, thread, &item, 42);
    dispatcher.Stop(kVsInfinite);
    EXPECT_EQ(item.seen, 42u);
}

TEST(WorkDispatcherTest, ShutdownRunsAnotherPassForWorkPostedDuringIt) {
    CVsWorkDispatcher dispatcher;
    const VsThreadId thread = dispatcher.Start(true);
    std::atomic<int> ran{0};
    std::function<void()> chain = [&] {
        if (++ran < 5) CVsWorkDispatcher::PostWork(VsWorkTarget::ForThread(thread), chain);
    };
    CVsWorkDispatcher::PostWork(VsWorkTarget::ForThread(thread), chain);
    dispatcher.Shutdown(kVsInfinite);
    EXPECT_EQ(ran.load(), 5);
    dispatcher.Stop(kVsInfinite);
}

TEST(WorkDispatcherTest, ShutdownGivesUpAfterItsLastPass) {
    CVsWorkDispatcher dispatcher;
    const VsThreadId thread = dispatcher.Start(true);
    std::atomic<bool> keepGoing{true};
    std::atomic<int> ran{0};
    std::function<void()> endless = [&] {
        ++ran;
        if (keepGoing) CVsWorkDispatcher::PostWork(VsWorkTarget::ForThread(thread), endless);
    };
    CVsWorkDispatcher::PostWork(VsWorkTarget::ForThread(thread), endless);
    dispatcher.Shutdown(kVsInfinite);
    EXPECT_GE(ran.load(), CVsWorkDispatcher::kMaxShutdownPasses - 1);
    keepGoing = false;
    dispatcher.Stop(kVsInfinite);
}

// The work being drained may call into the dispatcher: shutdown does not wait with its lock held.
TEST(WorkDispatcherTest, DrainedWorkCanReachTheDispatcher) {
    CVsWorkDispatcher dispatcher;
    std::array<VsThreadId, 2> threads{dispatcher.Start(true), dispatcher.Start(true)};
    std::atomic<int> reached{0};
    for (const VsThreadId thread : threads) {
        CVsWorkDispatcher::PostWork(VsWorkTarget::ForThread(thread), [&] {
            EXPECT_EQ(dispatcher.FindNamedTarget("{00000000-0000-0000-0000-000000000001}"), nullptr);
            EXPECT_EQ(dispatcher.GetThreadCount(), 2u);
            ++reached;
        });
    }
    dispatcher.Stop(kVsInfinite);
    EXPECT_EQ(reached.load(), 2);
}

TEST(WorkDispatcherTest, ShutdownEndsAtItsTimeOut) {
    CVsWorkDispatcher dispatcher;
    EXPECT_EQ(dispatcher.GetThreadCount(), 0u);
    dispatcher.Shutdown(kVsInfinite);  // no threads: one pass, at once

    const VsThreadId thread = dispatcher.Start(true);
    CVsEvent release;
    CVsWorkDispatcher::PostWork(VsWorkTarget::ForThread(thread), [&] { release.Wait(kVsInfinite); });
    dispatcher.Shutdown(5);  // the thread is stuck; the pass ends at the time-out
    release.Set();
    dispatcher.Stop(kVsInfinite);
}

TEST(WorkDispatcherTest, StopThreadStopsOnlyThatThread) {
    CVsWorkDispatcher dispatcher;
    const VsThreadId first = dispatcher.Start(true);
    const VsThreadId second = dispatcher.Start(true);
    dispatcher.StopThread(0, kVsInfinite);
    EXPECT_EQ(dispatcher.GetThreadCount(), 2u);
    dispatcher.StopThread(first, kVsInfinite);
    EXPECT_EQ(dispatcher.GetThreadCount(), 1u);
    VsThreadId ranOn = 0;
    CVsWorkDispatcher::PostWork(VsWorkTarget::ForThread(first), [&] { ranOn = CurrentThreadId(); });
    EXPECT_EQ(ranOn, CurrentThreadId());  // dead: ran here
    CVsWorkDispatcher::PostWork(VsWorkTarget::ForThread(second), [&] { ranOn = CurrentThreadId(); });
    dispatcher.Stop(kVsInfinite);
    EXPECT_EQ(ranOn, second);
}

}  // namespace
}  // namespace ringwell
