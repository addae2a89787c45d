// One phone per user's folder: a lock file that the first phone holds for its whole run, and a Unix socket
// beside it on which a later start hands its argument to the running phone.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace ringwell::platform {

// The most a later start may hand over; the listener reads no more than this from one peer.
inline constexpr std::size_t kMaxForwardedBytes = 4096;

class InstanceLock {
  public:
    // What the running phone is handed: the bytes a peer of the same user sent, at most kMaxForwardedBytes.
    using ReceiveHandler = std::function<void(std::string bytes)>;

    static constexpr std::string_view kDefaultLockName = "instance.lock";

    // Takes the lock file of that name in the folder, nothing when another process holds it or the folder
    // cannot be used; `error`, when given, then says which (EWOULDBLOCK: held). The lock ends with the
    // object, or with the process. A name that is not a bare file name (no "/", not "." or "..", no
    // control bytes, at most 200 bytes) is refused.
    [[nodiscard]] static std::optional<InstanceLock> Acquire(const std::filesystem::path& folder,
                                                             std::string_view lockName = kDefaultLockName,
                                                             std::error_code* error = nullptr);
    [[nodiscard]] static bool IsBareFileName(std::string_view name);

    // A later start: connects to the running phone's socket, checks that it belongs to this user and sends
    // the bytes. Waits up to `patience` for a phone that holds the lock but is not listening yet. False
    // when no phone of this user answered or the bytes are too long.
    static bool SendToRunning(const std::filesystem::path& folder, std::string_view bytes,
                              std::chrono::milliseconds patience = std::chrono::milliseconds(2000));

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // Opens the socket ("instance.sock") and starts the thread that hands each received text to the
    // handler, on that thread. False when the socket cannot be made; the lock still holds.
    bool Listen(ReceiveHandler handler);
    // Stops the listening thread and removes the socket; the lock stays.
    void StopListening();

    [[nodiscard]] const std::filesystem::path& GetFolder() const { return folder_; }

  private:
    struct Listener;

    InstanceLock(std::filesystem::path folder, int lockFd);

    std::filesystem::path folder_;
    int lockFd_ = -1;
    std::unique_ptr<Listener> listener_;
};

}  // namespace ringwell::platform
