#include "core/thread/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/thread/thread_loop.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell {
namespace {

VsThreadId CurrentThreadId() { return CVsMessageQueue::ForCurrentThread()->GetThreadId(); }

// A message thread whose hooks the tests watch.
class LoopThread : public CVsDispatcherThread {
  public:
    explicit LoopThread(bool initSucceeds = true, std::shared_ptr<CVsEvent> destroyed = nullptr)
        : initSucceeds_(initSucceeds), destroyed_(std::move(destroyed)) {}

    std::atomic<int> inits{0};
    std::atomic<int> exits{0};
    std::mutex mutex;
    std::vector<std::uint32_t> otherMessages;

  protected:
    ~LoopThread() override {
        if (destroyed_) destroyed_->Set();
    }
    bool OnInit() override {
        ++inits;
        return initSucceeds_;
    }
    void OnExit() override { ++exits; }
    // Claims everything it is offered.
    bool PreTranslateMessage(ThreadMessage& message) override {
        const std::scoped_lock lock(mutex);
        otherMessages.push_back(message.id);
        return true;
    }

  private:
    const bool initSucceeds_;
    std::shared_ptr<CVsEvent> destroyed_;
};

void Post(CVsThread& thread, VsWork work) {
    CVsWorkDispatcher::PostWork(VsWorkTarget::ForThread(thread.GetThreadId()), std::move(work));
}

TEST(MessageQueueTest, ABurstGivesItsRoomBackOnceItIsRead) {
    const auto queue = CVsMessageQueue::Create();
    ThreadMessage message;
    for (int i = 0; i < 100; ++i) queue->Post(kVsQuitMessage + 1);
    while (queue->TryGet(message)) {
    }
    const std::size_t steady = queue->GetCapacity();
    for (int i = 0; i < 100000; ++i) queue->Post(kVsQuitMessage + 1);
    while (queue->TryGet(message)) {
    }
    // Posted and read again at the steady pace, twice so that both buffers trade places.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 100; ++i) queue->Post(kVsQuitMessage + 1);
        while (queue->TryGet(message)) {
        }
    }
    EXPECT_LE(queue->GetCapacity(), std::max<std::size_t>(steady, 2 * 1024));
}

TEST(ThreadTest, StopOnAThreadThatNeverStartedIsHarmless) {
    auto thread = MakeComponent<LoopThread>();
    EXPECT_TRUE(thread->Stop(kVsInfinite));
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_EQ(thread->GetThreadId(), 0u);
    EXPECT_FALSE(thread->PostMessage(kVsUserMessage));
}

// The queue exists when Start returns, even without waiting: neither the work nor the quit is lost.
TEST(ThreadTest, PostsAndStopRightAfterStartAreKept) {
    for (int round = 0; round < 50; ++round) {
        auto thread = MakeComponent<LoopThread>();
        ASSERT_TRUE(thread->Start(0, kNormalPriority));
        std::vector<int> order;
        for (int i = 0; i < 20; ++i) Post(*thread, [&order, i] { order.push_back(i); });
        EXPECT_TRUE(thread->Stop(kVsInfinite));
        ASSERT_EQ(order.size(), 20u);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
        EXPECT_EQ(thread->exits.load(), 1);
    }
}

TEST(ThreadTest, WorkRunsOnTheThreadEvenWhenPreTranslateWouldClaimIt) {
    auto thread = MakeComponent<LoopThread>();
    ASSERT_TRUE(thread->Start(kVsInfinite, kNormalPriority));
    EXPECT_TRUE(thread->HasStarted());
    const VsThreadId id = thread->GetThreadId();
    VsThreadId ranOn = 0;
    Post(*thread, [&] { ranOn = CurrentThreadId(); });
    EXPECT_TRUE(thread->PostMessage(kVsUserMessage + 1, 7, 9));
    EXPECT_TRUE(thread->Stop(kVsInfinite));
    EXPECT_EQ(ranOn, id);
    EXPECT_NE(ranOn, CurrentThreadId());
    EXPECT_EQ(thread->otherMessages, std::vector<std::uint32_t>{kVsUserMessage + 1});
}

TEST(ThreadTest, FailedInitEndsTheThreadWithoutExitButStartStillReturns) {
    auto thread = MakeComponent<LoopThread>(false);
    EXPECT_TRUE(thread->Start(kVsInfinite, 5));
    bool ran = false;
    EXPECT_TRUE(thread->Stop(kVsInfinite));
    Post(*thread, [&] { ran = true; });  // no thread any more: runs here
    EXPECT_TRUE(ran);
    EXPECT_EQ(thread->inits.load(), 1);
    EXPECT_EQ(thread->exits.load(), 0);
}

TEST(ThreadTest, WorkForAThreadThatHasEndedRunsOnThePoster) {
    auto thread = MakeComponent<LoopThread>();
    ASSERT_TRUE(thread->Start(kVsInfinite, kNormalPriority));
    const VsThreadId id = thread->GetThreadId();
    ASSERT_TRUE(thread->Stop(kVsInfinite));
    VsThreadId ranOn = 0;
    CVsWorkDispatcher::PostWork(VsWorkTarget::ForThread(id), [&] { ranOn = CurrentThreadId(); });
    EXPECT_EQ(ranOn, CurrentThreadId());
}

TEST(ThreadTest, AThreadThatStopsItselfDoesNotWaitForItself) {
    auto thread = MakeComponent<LoopThread>();
    ASSERT_TRUE(thread->Start(kVsInfinite, kNormalPriority));
    CVsEvent done;
    bool stopResult = true;
    Post(*thread, [&] {
        stopResult = thread->Stop(kVsInfinite);
        done.Set();
    });
    ASSERT_EQ(done.Wait(kVsInfinite), CVsEvent::kSignalled);
    EXPECT_FALSE(stopResult);  // it had not ended when it asked
    EXPECT_TRUE(thread->Stop(kVsInfinite));
}

// The thread holds the last reference and drops it as it ends: it is destroyed on itself, without a join.
TEST(ThreadTest, AThreadMayDropTheLastReferenceToItself) {
    auto destroyed = std::make_shared<CVsEvent>();
    auto thread = MakeComponent<LoopThread>(true, destroyed);
    ASSERT_TRUE(thread->Start(kVsInfinite, kNormalPriority));
    CVsThread* raw = thread.get();
    Post(*thread, [raw] { raw->RequestStop(); });
    thread.reset();
    EXPECT_EQ(destroyed->Wait(kVsInfinite), CVsEvent::kSignalled);
}

// A thread without a message loop: its body sleeps until asked to stop, and a post to it is refused.
TEST(ThreadTest, BodyWithoutLoopEndsOnRequest) {
    class Sleeper final : public CVsThread {
      protected:
        [[nodiscard]] bool NeedsMessageQueue() const override { return false; }
    };
    auto thread = MakeComponent<Sleeper>();
    ASSERT_TRUE(thread->Start(kVsInfinite, 4));
    EXPECT_TRUE(thread->IsRunning());
    EXPECT_FALSE(thread->PostMessage(kVsUserMessage));
    thread->RequestStop();
    EXPECT_TRUE(thread->IsStopRequested());
    EXPECT_TRUE(thread->Stop(kVsInfinite));
    EXPECT_FALSE(thread->IsStopRequested());
}

TEST(ThreadTest, StartAgainReplacesTheEarlierThread) {
    auto thread = MakeComponent<LoopThread>();
    ASSERT_TRUE(thread->Start(kVsInfinite, kNormalPriority));
    const VsThreadId first = thread->GetThreadId();
    ASSERT_TRUE(thread->Start(kVsInfinite, kNormalPriority));
    EXPECT_NE(thread->GetThreadId(), first);
    EXPECT_EQ(thread->exits.load(), 1);
    EXPECT_TRUE(thread->Stop(kVsInfinite));
    EXPECT_EQ(thread->exits.load(), 2);
}

// Notes the thread each notification runs on.
class ThreadNoter final : public CVsSimpleComponent, public IVsNotify {
  public:
    ThreadNoter() { ExposeInterface<IVsNotify>(this); }
    std::int32_t Notify(std::uint32_t /*id*/, std::uint32_t reason) override {
        if (reason == kTimerFired) {
            firedOn = CurrentThreadId();
            fired.Set();
        }
        return 0;
    }
    std::atomic<VsThreadId> firedOn{0};
    CVsEvent fired;
};

// A loop thread serves its own timers: an entry added there fires on the thread itself, with no timer
// thread running, and the process's timer queue never holds it.
TEST(ThreadLoopTest, ATimerAddedOnALoopThreadFiresOnThatThread) {
    auto thread = MakeComponent<CVsDispatcherThread>();
    ASSERT_TRUE(thread->Start());
    auto noter = MakeComponent<ThreadNoter>();
    CVsEvent added;
    Post(*thread, [&] {
        EXPECT_NE(CVsThreadLoop::ForCurrentThread(), nullptr);
        EXPECT_NE(VsGetThreadTimers().get(), &VsGetTimerQueue());
        VsGetThreadTimers()->Add(noter.get(), 1, false);
        added.Set();
    });
    ASSERT_EQ(added.Wait(kVsInfinite), CVsEvent::kSignalled);
    EXPECT_EQ(VsGetTimerQueue().GetCount(), 0U);
    ASSERT_EQ(noter->fired.Wait(kVsInfinite), CVsEvent::kSignalled);
    EXPECT_EQ(noter->firedOn.load(), thread->GetThreadId());
    EXPECT_TRUE(thread->Stop(kVsInfinite));
    EXPECT_EQ(CVsThreadLoop::ForCurrentThread(), nullptr) << "the test's own thread runs no loop";
    EXPECT_EQ(VsGetThreadTimers().get(), &VsGetTimerQueue());
}

// Settling work runs once the queued messages are handled, not after each of them.
TEST(ThreadLoopTest, SettlingRunsOnceAfterABatchOfMessages) {
    auto thread = MakeComponent<CVsDispatcherThread>();
    ASSERT_TRUE(thread->Start());
    std::mutex mutex;
    std::string log;
    const auto note = [&](char c) {
        const std::scoped_lock lock(mutex);
        log += c;
    };
    CVsEvent release;
    CVsEvent settled;
    Post(*thread, [&] {
        CVsThreadLoop::ForCurrentThread()->AddSettle([&] {
            note('s');
            settled.Set();
        });
        release.Wait(kVsInfinite);  // the batch queues up behind this
    });
    for (int i = 0; i < 5; ++i) Post(*thread, [&] { note('w'); });
    release.Set();
    ASSERT_EQ(settled.Wait(kVsInfinite), CVsEvent::kSignalled);
    {
        const std::scoped_lock lock(mutex);
        EXPECT_EQ(log, "wwwwws");
    }
    EXPECT_TRUE(thread->Stop(kVsInfinite));
}

}  // namespace
}  // namespace ringwell
