// The tunnel's TCP connection as an interface: connect, queue bytes, close. What happens to a connection
// comes back through ITunnelStreamEvents on the manager's own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "net/connection_server.h"
#include "net/inet_address.h"
#include "net/socket_buffer.h"

namespace ringwell {

class ITunnelStreamEvents {
  public:
    virtual ~ITunnelStreamEvents() = default;
    virtual void OnStreamConnected(std::uint32_t stream) = 0;
    virtual void OnStreamData(std::uint32_t stream, std::vector<std::uint8_t> data) = 0;
    virtual void OnStreamSendReady(std::uint32_t stream) = 0;
    virtual void OnStreamClosed(std::uint32_t stream) = 0;
};

class ITunnelStream {
  public:
    virtual ~ITunnelStream() = default;
    // The new connection's id; OnStreamConnected or OnStreamClosed follows.
    virtual std::uint32_t Connect(const CVsInetAddress& server) = 0;
    // Whether `count` more bytes fit in the send queue now.
    [[nodiscard]] virtual bool CanQueue(std::uint32_t stream, std::size_t count) const = 0;
    // Queues the bytes, or with none hands on the next piece; false when the queue cannot take them.
    virtual bool Send(std::uint32_t stream, std::span<const std::uint8_t> bytes) = 0;
    // Hands on what is queued and closes, after a linger for the bytes to go out.
    virtual void Close(std::uint32_t stream) = 0;
};

// Connections of the connection server; `sink` carries their events to the manager's thread.
class ConnectionServerTunnelStream final : public ITunnelStream {
  public:
    static constexpr std::uint32_t kCloseLingerMs = 2000;
    static constexpr std::uint32_t kLargestWrite = 30720;

    ConnectionServerTunnelStream(CVsConnectionServer& server, std::shared_ptr<IVsConnectionSink> sink)
        : server_(server), sink_(std::move(sink)) {}

    std::uint32_t Connect(const CVsInetAddress& server) override;
    [[nodiscard]] bool CanQueue(std::uint32_t stream, std::size_t count) const override;
    bool Send(std::uint32_t stream, std::span<const std::uint8_t> bytes) override;
    void Close(std::uint32_t stream) override;

  private:
    CVsConnectionServer& server_;
    std::shared_ptr<IVsConnectionSink> sink_;
    std::unordered_map<std::uint32_t, std::unique_ptr<CVsSocketBuffer>> buffers_;
};

}  // namespace ringwell
