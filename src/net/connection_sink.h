// What the connection server tells its clients about their connections. Every call comes on the server's
// own thread, one at a time, except OnClosed for a request that could not be handed to the server at all.
#pragma once

#include <cstdint>
#include <vector>

#include "net/inet_address.h"

namespace ringwell {

class IVsConnectionSink {
  public:
    virtual ~IVsConnectionSink() = default;

    // A listening socket, or a bound datagram socket, is set up and watched.
    virtual void OnListening(std::uint32_t connectionId) = 0;
    // An outgoing stream connection is established.
    virtual void OnConnected(std::uint32_t connectionId) = 0;
    // A connection came in on a listening socket: with a new id and no socket, or, when the listener asked
    // for raw accepts, with id 0 and the blocking socket, which the sink then owns.
    virtual void OnAccepted(std::uint32_t connectionId, std::uint32_t listeningId, CVsInetAddress peer,
                            int socket) = 0;
    // Stream bytes arrived; they are the sink's.
    virtual void OnData(std::uint32_t connectionId, std::vector<std::uint8_t> data) = 0;
    // A datagram arrived from `source`.
    virtual void OnPacket(std::uint32_t connectionId, CVsInetAddress source,
                          std::vector<std::uint8_t> data) = 0;
    // Held-back bytes have gone out, or the connection can take data.
    virtual void OnSendReady(std::uint32_t connectionId) = 0;
    // The connection ended, or a request for it failed; the id is no longer valid.
    virtual void OnClosed(std::uint32_t connectionId) = 0;
    // After Detach: the socket, now blocking, belongs to the sink.
    virtual void OnDetached(std::uint32_t connectionId, int socket) = 0;
};

}  // namespace ringwell
