// The 25 call state codes of a line, shared by the SIP manager, which sets them, and the RTP manager, the
// codec manager, the audio manager and the user interface, which are told of every change.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ringwell {

// The values are those that the managers store and compare; they never change.
enum class CallState : std::int32_t {
    Idle = 0,             // no call
    LineChosen = 1,       // a line is chosen, no call; a new line record starts here
    LineChosenIdle = 2,   // as 1, with the line's idle flag set
    IncomingOffered = 3,  // an incoming INVITE has opened a call
    IncomingWaiting = 4,  // incoming, waiting for the line pass to ring it or forward it
    IncomingRinging = 5,  // incoming and ringing
    Dialling = 6,         // a call has been placed on the line
    DiallingBeforeInvite = 7,
    Connecting = 8,        // the INVITE is issued
    Trying = 9,            // 100
    SessionProgress = 10,  // 183, early media
    RemoteRinging = 11,    // 180
    BeingForwarded = 12,   // 181
    Queued = 13,           // 182
    Answering = 14,
    Resuming = 15,
    Connected = 16,
    PlacingOnHold = 17,
    OnHold = 18,
    ForwardingRinging = 19,  // the ringing call goes to voice mail or a forward target
    Busy = 20,
    Reorder = 21,  // the call failed
    Ending = 22,
    HangingUp = 23,  // the hang-up request is issued
    Ended = 24,      // the record is deleted a minute later
};

inline constexpr std::int32_t kCallStateCount = 25;

[[nodiscard]] constexpr std::int32_t ToCode(CallState state) { return static_cast<std::int32_t>(state); }

// The state of a stored or received code; nothing outside 0 to 24.
[[nodiscard]] constexpr std::optional<CallState> CallStateFromCode(std::int32_t code) {
    if (code < 0 || code >= kCallStateCount) return std::nullopt;
    return static_cast<CallState>(code);
}

// The enumerator's name, for diagnostics: "Connected", "PlacingOnHold", ...; "?" outside the codes.
[[nodiscard]] std::string_view CallStateName(CallState state);

// The range tests that the managers share. Codes 19 to 24 are the ending codes: nothing updates a call's
// progress once it is in one of them.
namespace call_state_detail {
constexpr bool In(CallState state, std::int32_t first, std::int32_t last) {
    return ToCode(state) >= first && ToCode(state) <= last;
}
}  // namespace call_state_detail

[[nodiscard]] constexpr bool IsLineIdle(CallState s) { return call_state_detail::In(s, 0, 2); }
// An incoming call that is not answered yet: offered, waiting or ringing.
[[nodiscard]] constexpr bool IsLineIncoming(CallState s) { return call_state_detail::In(s, 3, 5); }
[[nodiscard]] constexpr bool IsLineStateIn3To4(CallState s) { return call_state_detail::In(s, 3, 4); }
[[nodiscard]] constexpr bool IsLineState5(CallState s) { return s == CallState::IncomingRinging; }
[[nodiscard]] constexpr bool IsLineState3Or6(CallState s) {
    return s == CallState::IncomingOffered || s == CallState::Dialling;
}
[[nodiscard]] constexpr bool IsLineStateIn8To13Or15(CallState s) {
    return call_state_detail::In(s, 8, 13) || s == CallState::Resuming;
}
[[nodiscard]] constexpr bool IsLineState8Or9(CallState s) {
    return s == CallState::Connecting || s == CallState::Trying;
}
[[nodiscard]] constexpr bool IsLineState9(CallState s) { return s == CallState::Trying; }
[[nodiscard]] constexpr bool IsLineState14(CallState s) { return s == CallState::Answering; }
[[nodiscard]] constexpr bool IsLineStateIn15To18(CallState s) { return call_state_detail::In(s, 15, 18); }
[[nodiscard]] constexpr bool IsLineState16(CallState s) { return s == CallState::Connected; }
[[nodiscard]] constexpr bool IsLineStateInRange(CallState s) {
    return call_state_detail::In(s, 4, 5) || call_state_detail::In(s, 7, 18);
}
[[nodiscard]] constexpr bool IsLineStateIn19To24(CallState s) { return call_state_detail::In(s, 19, 24); }
[[nodiscard]] constexpr bool IsLineState20(CallState s) { return s == CallState::Busy; }
[[nodiscard]] constexpr bool IsLineState21(CallState s) { return s == CallState::Reorder; }

}  // namespace ringwell
