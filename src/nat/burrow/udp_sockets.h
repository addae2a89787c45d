// The NAT manager's UDP sockets as an interface: open one on a local address, send from it, close it; what
// happens to a socket comes back through IUdpSocketEvents on the manager's own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "net/connection_server.h"
#include "net/datagram_sink.h"
#include "net/inet_address.h"

namespace ringwell {

class IUdpSocketEvents {
  public:
    virtual ~IUdpSocketEvents() = default;
    virtual void OnUdpSocketReady(std::uint32_t socket) = 0;
    // The socket is gone; one that never got ready could not be bound.
    virtual void OnUdpSocketClosed(std::uint32_t socket) = 0;
    virtual void OnUdpDatagram(std::uint32_t socket, const CVsInetAddress& source,
                               std::vector<std::uint8_t> data) = 0;
};

class IUdpSockets {
  public:
    virtual ~IUdpSockets() = default;
    // The new socket's id; its events follow.
    virtual std::uint32_t Open(const CVsInetAddress& local) = 0;
    virtual void Send(std::uint32_t socket, const CVsInetAddress& destination,
                      std::vector<std::uint8_t> data) = 0;
    virtual void Close(std::uint32_t socket) = 0;
};

// Sockets of the connection server. Its events come on the server's thread; `deliver` carries each one to
// the thread of the manager. Detach stops the delivery for good.
class ConnectionServerUdpSockets final : public IUdpSockets {
  public:
    using Delivery = DatagramSink<IUdpSocketEvents>::Delivery;
    static constexpr std::uint32_t kCloseLingerMs = 2000;
    // What may wait for the tunnel's thread: the media of the calls on the UDP path, as on the RTP thread.
    static constexpr DatagramBacklog::Limits kBacklog{.datagrams = 256, .bytes = 256 * 1024};

    ConnectionServerUdpSockets(CVsConnectionServer& server, Delivery deliver);
    ~ConnectionServerUdpSockets() override { Detach(); }

    std::uint32_t Open(const CVsInetAddress& local) override;
    void Send(std::uint32_t socket, const CVsInetAddress& destination,
              std::vector<std::uint8_t> data) override;
    void Close(std::uint32_t socket) override;
    void Detach();

  private:
    CVsConnectionServer& server_;
    std::shared_ptr<DatagramSink<IUdpSocketEvents>> sink_;
};

}  // namespace ringwell
