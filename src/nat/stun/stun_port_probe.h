// A small STUN exchange that a manager embeds to learn the external port that the NAT gives one of its
// own UDP sockets. The manager owns the socket and the timer; the probe decides when to send, to whom, and
// whether a datagram is the awaited answer.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "nat/stun/stun_message.h"
#include "nat/stun/stun_network.h"
#include "nat/stun/stun_settings.h"
#include "net/inet_address.h"

namespace ringwell {

// Hands one datagram to the connection server for the socket; the server owns it then.
using StunDatagramSender = std::function<void(std::uint32_t socketId, const CVsInetAddress& destination,
                                              std::vector<std::uint8_t> datagram)>;

struct StunRequestState {
    StunRequestState() { Init(); }
    // Also drops the answer of a look-up still running.
    void Init();
    // Init, and the server list emptied.
    void Reset();
    // Active and waiting for the servers: nothing is sent meanwhile.
    [[nodiscard]] bool IsLookingUpServers() const { return lookup.Pending(); }

    bool active = false;
    bool failed = false;
    std::uint16_t discoveredPort = 0;
    std::uint32_t attempts = 0;
    AddressList servers;
    StunTransactionId transactionId{};
    std::uint32_t resendMs = kDefaultStunResendMs;
    std::uint32_t maxSends = kDefaultStunMaxSends;
    std::uint64_t lastSend = 0;
    StunLookupTicket lookup;
};

// Called when the servers are known, with the record that now holds them.
using StunServersKnown = std::function<void(const StunRequestState&)>;

// Starts, and looks the servers up: the probe is active at once and sends when they are known, which may
// be later, on the thread that asked (`known` is told then); a look-up that finds none fails at the first
// poll after it.
void StunStartDiscovery(StunRequestState& state, const StunSettings& settings, const StunServerNames& names,
                        IStunNetwork& network, StunServersKnown known = {});
// The owner's tick: sends the next request when one is due. A socket id of 0 sends nothing.
void StunPollSend(StunRequestState& state, std::uint64_t now, std::uint32_t socketId,
                  const StunDatagramSender& send, std::string_view integrityKey);
// True when the datagram is the answer; the port is then in the record and the probe ends.
bool StunCheckBindingResponse(StunRequestState& state, const CVsInetAddress& source,
                              std::span<const std::uint8_t> datagram, std::string_view integrityKey);

}  // namespace ringwell
