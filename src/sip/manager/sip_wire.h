// The one UDP socket of the SIP manager as its logic sees it: opened, closed and written through the
// connection server, so that tests put a recorder in its place.
#pragma once

#include <cstdint>
#include <vector>

#include "net/inet_address.h"

namespace ringwell {

class ISipWire {
  public:
    virtual ~ISipWire() = default;
    [[nodiscard]] virtual std::uint32_t NewConnectionId() = 0;
    virtual void ListenPackets(std::uint32_t id, const CVsInetAddress& local) = 0;
    virtual void Close(std::uint32_t id, std::uint32_t lingerMs) = 0;
    virtual void WriteTo(std::uint32_t id, const CVsInetAddress& destination,
                         std::vector<std::uint8_t> data) = 0;
};

}  // namespace ringwell
