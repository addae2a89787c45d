// The registration of one account slot: the account's settings and where its REGISTER stands.
#pragma once

#include <cstdint>
#include <optional>

#include "components/registration_status.h"
#include "core/text/vs_string.h"
#include "sip/message/sip_account.h"

namespace ringwell {

struct CSipRegistration {
    static constexpr std::uint64_t kFirstRetryMs = 10000;
    static constexpr std::uint64_t kLongestRetryMs = 60000;

    CSipRegistration(std::int32_t slotIndex, std::uint64_t now)
        : slot(slotIndex), createdAt(now), lastKeepAlive(now) {}

    std::int32_t slot;
    CSipAccount account;
    bool requestQueued = false;
    std::uint64_t lastAttempt = 0;
    std::uint64_t lastResponse = 0;
    std::uint64_t retryInterval = kFirstRetryMs;
    bool pending = true;
    bool registered = false;
    bool timedOut = false;
    bool hasRegistered = false;
    bool attemptedWhileClosing = false;
    bool reported = false;  // the first success was told to the user interface
    std::optional<RegistrationStatus> lastReported;
    CVsString callId;
    std::uint32_t expires = 0;
    std::uint64_t createdAt;
    std::uint64_t lastKeepAlive;
    // The binding the registrar granted lasts until this tick; 0 while there is none.
    std::uint64_t boundUntil = 0;
    // A proxy that did not resolve is looked up again only at this tick.
    std::uint64_t nextLookup = 0;
    bool lookupFailed = false;
};

}  // namespace ringwell
