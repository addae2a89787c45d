#include "components/call_state.h"

#include <array>

namespace ringwell {

std::string_view CallStateName(CallState state) {
    static constexpr std::array<std::string_view, kCallStateCount> kNames = {
        "Idle",
        "LineChosen",
        "LineChosenIdle",
        "IncomingOffered",
        "IncomingWaiting",
        "IncomingRinging",
        "Dialling",
        "DiallingBeforeInvite",
        "Connecting",
        "Trying",
        "SessionProgress",
        "RemoteRinging",
        "BeingForwarded",
        "Queued",
        "Answering",
        "Resuming",
        "Connected",
        "PlacingOnHold",
        "OnHold",
        "ForwardingRinging",
        "Busy",
        "Reorder",
        "Ending",
        "HangingUp",
        "Ended",
    };
    const std::int32_t code = ToCode(state);
    if (code < 0 || code >= kCallStateCount) return "?";
    return kNames[static_cast<std::size_t>(code)];
}

}  // namespace ringwell
