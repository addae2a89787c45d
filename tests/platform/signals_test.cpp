// A termination signal sent to the process reaches the watcher's handler and ends nothing else.
#include "platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace ringwell::platform {
namespace {

TEST(TerminationSignalsTest, TheWatcherTakesSigtermAndSigintAndStops) {
    TerminationSignals::BlockInThisThread();
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<int> taken;
    TerminationSignals signals;
    ASSERT_TRUE(signals.Start([&](int signal) {
        std::scoped_lock lock(mutex);
        taken.push_back(signal);
        arrived.notify_all();
    }));
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(30), [&] { return taken.size() == 1; }));
    }
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(30), [&] { return taken.size() == 2; }));
    }
    signals.Stop();
    EXPECT_EQ(taken, (std::vector<int>{SIGTERM, SIGINT}));
}

}  // namespace
}  // namespace ringwell::platform
