// What the SIP manager tells the user interface of its registrations, one account's or all of them
// together; the values are those that travel through the UI manager's interface.
#pragma once

#include <cstdint>

namespace ringwell {

enum class RegistrationStatus : std::uint32_t {
    None = 0,
    Pending = 1,
    Registered = 2,
    NotStarted = 3,  // no account names a proxy to register with
    Failed = 4,
    TimedOut = 5,
};

[[nodiscard]] constexpr std::uint32_t ToCode(RegistrationStatus status) {
    return static_cast<std::uint32_t>(status);
}

}  // namespace ringwell
