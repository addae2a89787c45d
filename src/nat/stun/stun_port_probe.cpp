#include "nat/stun/stun_port_probe.h"

#include <algorithm>

namespace ringwell {

void StunRequestState::Init() {
    active = false;
    failed = false;
    discoveredPort = 0;
    attempts = 0;
    transactionId = {};
    resendMs = kDefaultStunResendMs;
    maxSends = kDefaultStunMaxSends;
    lastSend = 0;
    lookup.Void();
}

void StunRequestState::Reset() {
    servers.clear();
    Init();
}

void StunStartDiscovery(StunRequestState& state, const StunSettings& settings, const StunServerNames& names,
                        IStunNetwork& network, StunServersKnown known) {
    state.Reset();
    state.active = true;
    state.transactionId = NewStunTransactionId();
    state.resendMs = settings.resendMs;
    state.maxSends = settings.maxSends;
    // A numeric server needs no name server, so the probe starts whatever the name servers are. The
    // record is complete before the look-up, whose answer may come at once.
    network.LookupServers(names,
                          state.lookup.Issue([&state, known = std::move(known)](const AddressList& servers) {
                              state.servers = servers;
                              if (known) known(state);
                          }));
}

void StunPollSend(StunRequestState& state, std::uint64_t now, std::uint32_t socketId,
                  const StunDatagramSender& send, std::string_view integrityKey) {
    if (!state.active || socketId == 0 || state.IsLookingUpServers()) return;
    if (state.lastSend != 0 && now < state.lastSend + state.resendMs) return;
    const std::size_t count = state.servers.size();
    if (state.attempts >= count * state.maxSends) {
        state.Reset();
        state.failed = true;
        return;
    }
    const CVsInetAddress& destination = state.servers[state.attempts % count];
    if (!destination.IsEmpty() && destination.GetPort() != 0) {
        StunMessage request;
        request.type = static_cast<std::uint32_t>(StunMessageType::BindingRequest);
        request.transactionId = state.transactionId;
        auto datagram = BuildStunMessage(request, integrityKey);
        if (!datagram) return;
        state.lastSend = now;
        send(socketId, destination, std::move(*datagram));
    }
    ++state.attempts;
}

bool StunCheckBindingResponse(StunRequestState& state, const CVsInetAddress& source,
                              std::span<const std::uint8_t> datagram, std::string_view integrityKey) {
    if (!state.active) return false;
    if (std::none_of(state.servers.begin(), state.servers.end(),
                     [&source](const CVsInetAddress& s) { return s.Equals(source); }))
        return false;
    StunMessage answer;
    if (!ParseStunMessage(answer, datagram, nullptr, integrityKey)) return false;
    if (!answer.IsValid() || answer.IsErrorResponse() || answer.transactionId != state.transactionId)
        return false;
    // The mapping alone tells the port; a server with a single address sends no CHANGED-ADDRESS.
    if (!answer.IsType(StunMessageType::BindingResponse) || answer.mappedAddress.IsEmpty() ||
        answer.mappedAddress.GetPort() == 0)
        return false;
    state.discoveredPort = answer.mappedAddress.GetPort();
    state.active = false;
    return true;
}

}  // namespace ringwell
