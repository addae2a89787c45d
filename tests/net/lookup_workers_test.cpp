#include "net/lookup_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ringwell {
namespace {

// A gate that the test opens: jobs wait at it, so that the test sees what is waiting.
class Gate {
  public:
    void Wait() {
        std::unique_lock guard(lock_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(guard, [this] { return open_; });
    }
    void WaitForWaiters(int count) {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return waiting_ >= count; });
    }
    void Open() {
        const std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

TEST(LookupWorkers, OneLookUpForManyAskersAndABoundOnWhatWaits) {
    Gate gate;
    std::atomic<int> runs{0};
    std::atomic<int> answers{0};
    std::mutex lock;
    std::condition_variable answered;
    CVsLookupWorkers workers(1, 3);
    const auto job = [&] {
        ++runs;
        gate.Wait();
        return AddressList{CVsInetAddress(0xC0000201U, 0)};
    };
    const auto done = [&](const AddressList& list) {
        EXPECT_EQ(list.size(), 1U);
        const std::lock_guard guard(lock);
        ++answers;
        answered.notify_all();
    };
    ASSERT_TRUE(workers.Submit("a", job, done));
    gate.WaitForWaiters(1);
    // The same name again joins the running look-up; two more wait; a fourth name finds no room.
    EXPECT_TRUE(workers.Submit("a", job, done));
    EXPECT_TRUE(workers.Submit("b", job, done));
    EXPECT_TRUE(workers.Submit("c", job, done));
    EXPECT_FALSE(workers.Submit("d", job, done));
    EXPECT_EQ(workers.Waiting(), 3U);
    gate.Open();
    {
        std::unique_lock guard(lock);
        answered.wait(guard, [&] { return answers == 4; });
    }
    EXPECT_EQ(runs, 3);
    workers.Stop();
    EXPECT_FALSE(workers.Submit("e", job, done));
}

TEST(LookupWorkers, OwnNamesGoFirstAndFindRoomBeyondTheStrangers) {
    Gate gate;
    std::mutex lock;
    std::condition_variable answered;
    std::vector<std::string> order;
    CVsLookupWorkers workers(1, 2);
    const auto job = [&] {
        gate.Wait();
        return AddressList{};
    };
    const auto done = [&](const std::string& key) {
        return [&, key](const AddressList&) {
            const std::lock_guard guard(lock);
            order.push_back(key);
            answered.notify_all();
        };
    };
    ASSERT_TRUE(workers.Submit("running", job, done("running")));
    gate.WaitForWaiters(1);
    ASSERT_TRUE(workers.Submit("stranger", job, done("stranger")));
    EXPECT_FALSE(workers.Submit("another", job, done("another")));
    EXPECT_TRUE(workers.Submit("proxy", job, done("proxy"), true));
    gate.Open();
    std::unique_lock guard(lock);
    answered.wait(guard, [&] { return order.size() == 3; });
    EXPECT_EQ(order, (std::vector<std::string>{"running", "proxy", "stranger"}));
}

TEST(LookupWorkers, StopDropsWhatWaitsAndAnswersNobody) {
    Gate gate;
    std::atomic<int> answers{0};
    CVsLookupWorkers workers(1, 8);
    const auto job = [&] {
        gate.Wait();
        return AddressList{};
    };
    const auto done = [&](const AddressList&) { ++answers; };
    ASSERT_TRUE(workers.Submit("running", job, done));
    ASSERT_TRUE(workers.Submit("queued", job, done));
    gate.WaitForWaiters(1);
    // The running look-up is let go once the stop has dropped the queued one.
    std::thread opener([&] {
        while (workers.Waiting() != 1) std::this_thread::yield();
        gate.Open();
    });
    workers.Stop();
    opener.join();
    EXPECT_EQ(answers, 0);
}

}  // namespace
}  // namespace ringwell
