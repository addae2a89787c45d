// One phone per user's folder: the lock, and the socket on which a later start hands over its argument.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/temp_folder.h"

namespace ringwell::platform {
namespace {

using testing::TempFolder;

// What the listener was handed.
struct Received {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> texts;

    InstanceLock::ReceiveHandler Handler() {
        return [this](std::string bytes) {
            {
                std::scoped_lock lock(mutex);
                texts.push_back(std::move(bytes));
            }
            arrived.notify_all();
        };
    }
    // False only when a text was lost: the bound is far beyond any wait the listener makes.
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(30), [&] { return texts.size() >= count; });
    }
    std::vector<std::string> Texts() {
        std::scoped_lock lock(mutex);
        return texts;
    }
};

TEST(InstanceLockTest, OneHolderPerFolderAndFoldersApartDoNotMeet) {
    TempFolder a;
    TempFolder b;
    auto first = InstanceLock::Acquire(a.path());
    ASSERT_TRUE(first);
    EXPECT_FALSE(InstanceLock::Acquire(a.path())) << "a second phone took the same folder";
    EXPECT_TRUE(InstanceLock::Acquire(b.path())) << "a phone of another folder was refused";
    struct stat info {};
    ASSERT_EQ(::stat((a.path() / "instance.lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    first.reset();
    EXPECT_TRUE(InstanceLock::Acquire(a.path())) << "the lock outlived its holder";
    for (const char* name : {"../escape.lock", "", "..", "a/b"})
        EXPECT_FALSE(InstanceLock::Acquire(a.path(), name)) << name;
}

TEST(InstanceLockTest, ALaterStartHandsItsBytesToTheRunningOne) {
    TempFolder folder;
    Received received;  // outlives the listener that hands it texts
    auto running = InstanceLock::Acquire(folder.path());
    ASSERT_TRUE(running);
    // A socket left by a phone that ended does not stand in the way.
    {
        const std::string path = (folder.path() / "instance.sock").string();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(running->Listen(received.Handler()));
    struct stat info {};
    ASSERT_EQ(::stat((folder.path() / "instance.sock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The sender returns once the text has been taken.
    EXPECT_TRUE(InstanceLock::SendToRunning(folder.path(), "first"));
    EXPECT_TRUE(InstanceLock::SendToRunning(folder.path(), std::string(kMaxForwardedBytes, 'x')));
    EXPECT_FALSE(InstanceLock::SendToRunning(folder.path(), std::string(kMaxForwardedBytes + 1, 'x')));
    ASSERT_TRUE(received.WaitFor(2));
    EXPECT_EQ(received.Texts(), (std::vector<std::string>{"first", std::string(kMaxForwardedBytes, 'x')}));

    running->StopListening();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "instance.sock"));
    EXPECT_FALSE(InstanceLock::SendToRunning(folder.path(), "late", std::chrono::milliseconds(0)));
}

TEST(InstanceLockTest, AnOverlongOrSilentPeerIsDroppedAndTheListenerGoesOn) {
    TempFolder folder;
    Received received;  // outlives the listener that hands it texts
    auto running = InstanceLock::Acquire(folder.path());
    ASSERT_TRUE(running);
    ASSERT_TRUE(running->Listen(received.Handler()));

    const std::string path = (folder.path() / "instance.sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    auto connectRaw = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    // One peer sends more than the bound, without an end; another connects and says nothing.
    const int flood = connectRaw();
    const std::string big(kMaxForwardedBytes + 100, 'y');
    (void)::send(flood, big.data(), big.size(), MSG_NOSIGNAL);
    const int silent = connectRaw();

    EXPECT_TRUE(InstanceLock::SendToRunning(folder.path(), "after"));
    ASSERT_TRUE(received.WaitFor(1));
    ::close(flood);
    ::close(silent);
    EXPECT_EQ(received.Texts(), (std::vector<std::string>{"after"}));
}

}  // namespace
}  // namespace ringwell::platform
