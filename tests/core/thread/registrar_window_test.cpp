#include "core/thread/registrar_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/thread/fake_manager.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell {
namespace {

using testing::CurrentThreadId;

TEST(RegistrarWindowTest, WindowThreadRunsWorkAndEndsOnDestroy) {
    CVsWorkDispatcher dispatcher;
    VsThreadId thread = 0;
    const auto window = dispatcher.CreateWindowThread(&thread, kNormalPriority);
    ASSERT_TRUE(window);
    EXPECT_NE(thread, 0u);
    EXPECT_EQ(window->GetThreadId(), thread);
    EXPECT_EQ(dispatcher.GetThreadWindow(thread), window);

    VsThreadId ranOn = 0;
    CVsWorkDispatcher::PostWork(window, 0, [&] { ranOn = CurrentThreadId(); });
    dispatcher.Shutdown(kVsInfinite);  // the marker reaches the thread through its window
    EXPECT_EQ(ranOn, thread);

    // The destroy message ends the loop; the window then takes no more work, which runs on its poster.
    ASSERT_TRUE(window->Post(kVsDestroyMessage));
    dispatcher.StopThread(thread, kVsInfinite);
    EXPECT_TRUE(window->IsDestroyed());
    CVsWorkDispatcher::PostWork(window, 0, [&] { ranOn = CurrentThreadId(); });
    EXPECT_EQ(ranOn, CurrentThreadId());
}

// The UI thread's queue is run by an outside event loop, woken by the hook.
TEST(RegistrarWindowTest, OutsideLoopRunsTheQueueWhenWoken) {
    std::atomic<int> wakes{0};
    CVsEvent woken;
    const auto window = CVsWorkDispatcher::CreateCurrentThreadWindow();
    const auto queue = window->GetOwnerQueue();
    queue->SetWakeHook([&] {
        ++wakes;
        woken.Set();
    });

    std::vector<int> ran;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i) CVsWorkDispatcher::PostWork(window, 0, [&ran, i] { ran.push_back(i); });
    });
    poster.join();
    ASSERT_EQ(woken.Wait(kVsInfinite), CVsEvent::kSignalled);
    EXPECT_EQ(wakes.load(), 1);  // one pass is enough for all three
    std::vector<std::uint32_t> others;
    EXPECT_TRUE(
        CVsWorkDispatcher::RunPendingMessages(*queue, [&](ThreadMessage& m) { others.push_back(m.id); }));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));

    // Work that posts more work leaves it for the next pass, which it has asked for.
    CVsWorkDispatcher::PostWork(window, 0,
                                [&] { CVsWorkDispatcher::PostWork(window, 0, [&] { ran.push_back(9); }); });
    EXPECT_EQ(wakes.load(), 2);
    EXPECT_TRUE(CVsWorkDispatcher::RunPendingMessages(*queue));
    EXPECT_EQ(wakes.load(), 3);
    EXPECT_EQ(ran.size(), 3u);
    queue->Post(kVsUserMessage);
    queue->Post(kVsQuitMessage);
    EXPECT_TRUE(CVsWorkDispatcher::RunPendingMessages(
                    *queue, [&](ThreadMessage& m) { others.push_back(m.id); }) == false);
    EXPECT_EQ(ran.back(), 9);
    EXPECT_EQ(others, std::vector<std::uint32_t>{kVsUserMessage});
    queue->SetWakeHook(nullptr);
}

}  // namespace
}  // namespace ringwell
