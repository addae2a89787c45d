// The thin wrapper through which the phone touches BSD sockets: one descriptor, each call an operation that
// answers true or false and reports its failure into the calling thread's error records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/inet_address.h"

namespace ringwell {

// Socket failures carry this code combined with the system error number.
inline constexpr std::uint32_t kSocketErrorBase = 0x83000000U;

// The system error number of the calling thread's newest socket failure, 0 when its newest error is another.
std::uint32_t VsGetLastSocketError();

// Counted start and end of socket use in the process; every start is paired with one cleanup.
bool VsSocketStartup();
void VsSocketCleanup();

class CVsSocket {
  public:
    static constexpr int kNone = -1;

    CVsSocket() = default;
    explicit CVsSocket(int handle) : handle_(handle) {}
    // The wrapper never closes its descriptor by itself: whoever calls Close owns it.
    ~CVsSocket() = default;
    CVsSocket(const CVsSocket&) = default;
    CVsSocket& operator=(const CVsSocket&) = default;

    [[nodiscard]] int Handle() const { return handle_; }
    [[nodiscard]] bool IsOpen() const { return handle_ != kNone; }
    void Attach(int handle) { handle_ = handle; }
    friend bool operator==(const CVsSocket& s, int handle) { return s.handle_ == handle; }

    bool Create(bool datagram);
    bool Bind(const CVsInetAddress& address);
    bool Connect(const CVsInetAddress& address);
    bool Listen(int backlog);
    bool Accept(CVsSocket& accepted, CVsInetAddress& peer);
    bool Shutdown(int how);
    bool Close();

    bool GetOption(int level, int option, void* buffer, socklen_t length);
    bool GetOptionInt(int level, int option, int& value);
    bool SetOption(int level, int option, const void* value, socklen_t length);
    bool SetOptionInt(int level, int option, int value);
    bool SetLinger(bool on, std::uint16_t seconds);
    bool SetBlocking(bool blocking);

    // A peer that closed gives true with a count of 0.
    bool Recv(void* buffer, std::size_t length, std::size_t& count, int flags = 0);
    bool RecvAll(void* buffer, std::size_t length, std::size_t& count, int flags = 0);
    // An ICMP port-unreachable from an earlier send gives true with a count of 0.
    bool RecvFrom(void* buffer, std::size_t length, std::size_t& count, CVsInetAddress& source,
                  int flags = 0);
    // A full non-blocking socket gives true with a count of 0.
    bool Send(const void* buffer, std::size_t length, std::size_t& count, int flags = 0);
    bool SendAll(const void* buffer, std::size_t length, int flags = 0);
    // A short datagram is a failure reported as EMSGSIZE.
    bool SendTo(const void* buffer, std::size_t length, const CVsInetAddress& destination, int flags = 0);

    bool GetSockName(CVsInetAddress& address);
    bool GetPeerName(CVsInetAddress& address);
    [[nodiscard]] bool IsDatagram();
    [[nodiscard]] bool IsStream();
    [[nodiscard]] bool IsListening();
    [[nodiscard]] int GetMaxMessageSize();
    // The error that a finished non-blocking connect left behind (SO_ERROR); 0 when it succeeded.
    [[nodiscard]] int TakePendingError();

    bool OpenUdp(const CVsInetAddress& local);
    bool OpenMulticast(const CVsInetAddress& group);
    bool OpenListener(const CVsInetAddress& local);
    bool OpenConnected(const CVsInetAddress& remote);
    bool ConnectTo(std::string_view host, std::uint16_t port);

    // 1 readable, 0 time-out, -1 failure; 0xFFFFFFFF waits without limit.
    int WaitReadable(std::uint32_t milliseconds);

  private:
    bool Report(int id, int error, std::string_view first = {}, std::string_view second = {});
    bool ReportWithLocal(int id, int error);

    int handle_ = kNone;
};

}  // namespace ringwell
