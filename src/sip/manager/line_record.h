// What one request or answer of a call or registration is for: the record that call control queues on a
// dialog, which the dialog turns into a client transaction or into the answer of a pending INVITE.
#pragma once

#include <cstdint>

#include "core/text/vs_string.h"
#include "sip/message/sip_uri.h"

namespace ringwell {

// The values are the ones the records have always carried.
enum class RequestKind : std::uint32_t {
    None = 0,
    Register = 1,  // REGISTER
    Call = 2,      // INVITE of a new call
    Answer = 3,    // the dialog answers the pending INVITE with 200
    Reject = 4,    // ... with 486, and closes
    Forward = 5,   // ... with 302, and closes
    Resume = 6,    // re-INVITE
    Hold = 7,      // re-INVITE with the media held
    HangUp = 8,    // BYE, or CANCEL of an INVITE in progress
    Transfer = 9,  // REFER
    Subscribe = 10,
    Progress = 11,  // NOTIFY with a transfer's progress
};

// The answers to a pending incoming INVITE, which never become requests of their own.
[[nodiscard]] constexpr bool IsAnswerKind(RequestKind kind) {
    return kind == RequestKind::Answer || kind == RequestKind::Reject || kind == RequestKind::Forward;
}
[[nodiscard]] constexpr bool IsInviteKind(RequestKind kind) {
    return kind == RequestKind::Call || kind == RequestKind::Resume || kind == RequestKind::Hold;
}

// The challenge a request answers, copied along when the request is issued again.
struct DigestChallengeCopy {
    bool answerWww = false;
    bool answerProxy = false;
    CVsString realm;
    CVsString nonce;
    CVsString opaque;
    CVsString qop;
    CVsString algorithm;
};

struct CLineRecord {
    RequestKind kind = RequestKind::None;
    CSipUri also;
    CSipUri referTo;
    CSipUri replaces;
    CSipUri forwardTarget;
    CSipUri callTarget;
    CVsString event;
    std::uint32_t expires = 0;
    CVsString subscriptionState;
    CVsString subscriptionReason;
    CVsString notifyBody;
    DigestChallengeCopy challenge;
    // Redirections followed so far by this call's INVITE.
    std::uint32_t redirects = 0;

    void Reset() { *this = CLineRecord(); }
};

}  // namespace ringwell
