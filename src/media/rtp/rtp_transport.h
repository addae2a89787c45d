// The RTP manager's UDP sockets as an interface, so that the sessions can be run against the connection
// server or against a fake: open a socket on a local address, send from it, close it. What happens to a
// socket comes back through IRtpTransportEvents on the RTP thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "net/connection_server.h"
#include "net/datagram_backlog.h"
#include "net/datagram_sink.h"
#include "net/inet_address.h"

namespace ringwell {

class IRtpTransportEvents {
  public:
    // The socket is bound.
    virtual void OnSocketOpened(std::uint32_t socket) = 0;
    // The socket is gone; one that never opened could not be bound.
    virtual void OnSocketClosed(std::uint32_t socket) = 0;
    virtual void OnDatagram(std::uint32_t socket, const CVsInetAddress& source,
                            std::vector<std::uint8_t> data) = 0;

  protected:
    ~IRtpTransportEvents() = default;
};

class IRtpTransport {
  public:
    virtual ~IRtpTransport() = default;
    // The new socket's id, never 0; its events follow. The port is bound without address reuse, so a port
    // that another line holds fails.
    virtual std::uint32_t Open(const CVsInetAddress& local) = 0;
    virtual void Send(std::uint32_t socket, const CVsInetAddress& destination,
                      std::vector<std::uint8_t> data) = 0;
    virtual void Close(std::uint32_t socket, std::uint32_t lingerMs) = 0;
};

// Sockets of the connection server. Its events come on the server's thread; `deliver` carries each one to
// the RTP thread. Detach stops the delivery for good.
class ConnectionServerRtpTransport final : public IRtpTransport {
  public:
    using Delivery = DatagramSink<IRtpTransportEvents>::Delivery;
    // The datagrams of all sessions that may wait for the RTP thread: seconds of a call's packets, and
    // about what a socket's receive buffer holds.
    static constexpr DatagramBacklog::Limits kBacklog{.datagrams = 256, .bytes = 256 * 1024};

    ConnectionServerRtpTransport(CVsConnectionServer& server, Delivery deliver);
    ~ConnectionServerRtpTransport() override { Detach(); }
    ConnectionServerRtpTransport(const ConnectionServerRtpTransport&) = delete;
    ConnectionServerRtpTransport& operator=(const ConnectionServerRtpTransport&) = delete;

    std::uint32_t Open(const CVsInetAddress& local) override;
    void Send(std::uint32_t socket, const CVsInetAddress& destination,
              std::vector<std::uint8_t> data) override;
    void Close(std::uint32_t socket, std::uint32_t lingerMs) override;
    void Detach();

  private:
    CVsConnectionServer& server_;
    std::shared_ptr<DatagramSink<IRtpTransportEvents>> sink_;
};

}  // namespace ringwell
