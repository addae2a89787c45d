#include "nat/burrow/tunnel_stream.h"

namespace ringwell {

std::uint32_t ConnectionServerTunnelStream::Connect(const CVsInetAddress& server) {
    const std::uint32_t id = server_.NewConnectionId();
    buffers_[id] = std::make_unique<CVsSocketBuffer>();
    server_.Connect(id, server, sink_);
    return id;
}

bool ConnectionServerTunnelStream::CanQueue(std::uint32_t stream, std::size_t count) const {
    const auto it = buffers_.find(stream);
    return it != buffers_.end() && count <= CVsSocketBuffer::kSendLimit &&
           it->second->CanQueueSend(static_cast<std::uint32_t>(count));
}

bool ConnectionServerTunnelStream::Send(std::uint32_t stream, std::span<const std::uint8_t> bytes) {
    const auto it = buffers_.find(stream);
    if (it == buffers_.end()) return false;
    return it->second->ExternalAsyncSend(server_, stream, bytes, kLargestWrite);
}

void ConnectionServerTunnelStream::Close(std::uint32_t stream) {
    const auto it = buffers_.find(stream);
    if (it != buffers_.end()) {
        it->second->ExternalFlush(server_, stream);
        buffers_.erase(it);
    }
    server_.Close(stream, kCloseLingerMs);
}

}  // namespace ringwell
