// The address-change watcher wakes when an IPv4 address of the device is added (not an IPv6 one), hands the
// change to the SIP manager's thread, and stops by being woken and joined, never killed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "components/owner_thread.h"
#include "components/recording_managers.h"
#include "components/sip_worker_thread.h"

extern char** environ;

namespace ringwell::testing {
namespace {

// Runs a program of the system by its argument vector; its exit status.
int RunProgram(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WriteFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// A network of the process's own, so that the addresses it changes are seen by nobody else. Without the
// right to make one as root, a user namespace in which the process is root gives it.
bool EnterOwnNetwork() {
    if (unshare(CLONE_NEWNET) == 0) return true;
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    return WriteFile("/proc/self/setgroups", "deny") &&
           WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

[[noreturn]] void Fail(int code, const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::_Exit(code);
}

// The body of the child process that owns the namespace; its exit code tells the outcome.
[[noreturn]] void WatchAnAddressBeingAdded() {
    if (!EnterOwnNetwork()) Fail(2, "could not make a network namespace");
    // The loopback's own address comes as the link comes up, before anyone watches.
    if (RunProgram({"ip", "link", "set", "lo", "up"}) != 0) Fail(4, "ip link set lo up failed");
    {
        OwnerThread sipThread;
        auto manager = MakeComponent<RecordingSipManager>();
        manager->RegisterAll(sipThread.Target());
        manager->UnregisterAll();

        auto watcher = MakeComponent<CSipWorkerThread>(ComponentPtr<ISipManager>(&manager->Proxy()));
        if (!watcher->StartWatching()) Fail(3, "the watcher did not start");
        // The phone speaks IPv4 alone: IPv6 addresses coming and going change nothing that it uses.
        if (RunProgram({"ip", "-6", "addr", "add", "2001:db8::7/128", "dev", "lo"}) != 0)
            Fail(10, "ip -6 addr add failed");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!manager->Calls().empty()) Fail(11, "an IPv6 address made the watcher report a change");
        if (RunProgram({"ip", "addr", "add", "192.0.2.7/32", "dev", "lo"}) != 0)
            Fail(5, "ip addr add failed");

        if (!manager->WaitForCalls(1)) Fail(6, "the watcher did not report the new address");
        const auto calls = manager->Calls();
        if (calls.front().text != "RedetectNetwork") Fail(7, "the watcher asked for something else");
        if (calls.front().thread != sipThread.SystemId()) Fail(8, "the change did not run on the SIP thread");

        watcher->StopWatching();
        if (watcher->IsRunning()) Fail(9, "the watcher still runs after it was stopped");
    }
    std::_Exit(0);
}

TEST(SipWorkerThreadTest, AnAddressAddedInItsNetworkWakesTheWatcher) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WatchAnAddressBeingAdded(), ::testing::ExitedWithCode(0), "");
}

TEST(SipWorkerThreadTest, StopWakesAWatcherThatSawNoChange) {
    OwnerThread sipThread;
    auto manager = MakeComponent<RecordingSipManager>();
    manager->RegisterAll(sipThread.Target());
    manager->UnregisterAll();

    auto watcher = MakeComponent<CSipWorkerThread>(ComponentPtr<ISipManager>(&manager->Proxy()));
    ASSERT_TRUE(watcher->StartWatching());
    ASSERT_TRUE(watcher->IsRunning());
    watcher->StopWatching();
    EXPECT_FALSE(watcher->IsRunning());
}

}  // namespace
}  // namespace ringwell::testing
