// What the STUN client and the port probe read from the settings, read once into one record.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "components/firewall_type.h"
#include "core/text/vs_string.h"
#include "settings/settings_reader.h"

namespace ringwell {

inline constexpr std::string_view kPrimaryStunServerKey = "STUN:PrimarySTUNServer";
inline constexpr std::string_view kSecondaryStunServerKey = "STUN:SecondarySTUNServer";
inline constexpr std::string_view kStunResendKey = "STUN:ResendSTUNMessagesFrequencyInMilliseconds";
inline constexpr std::string_view kStunMaxRetriesKey = "STUN:MaxSTUNMessageRetries";
inline constexpr std::string_view kForceFirewallTypeKey = "STUN:ForceFirewallType";
inline constexpr std::string_view kKeepAliveFrequencyKey =
    "settings:FrequencySendUDPKeepAliveMessagesToProxy";
inline constexpr std::string_view kBackupDiscoverNatIpServerKey = "STUN:BackupDiscoverNATIPServer";
// The key that signs and checks MESSAGE-INTEGRITY. It is kept in the settings rather than in the program.
inline constexpr std::string_view kStunIntegrityKeyKey = "STUN:MessageIntegrityKey";

// The tunnelling service's host. STUN asks it too when no primary server is set. No default host is
// built in: a fresh phone contacts nobody.
inline constexpr std::string_view kBurrowHostKey = "burrow:BurrowHost";
inline constexpr std::string_view kDefaultBurrowHost{};

inline constexpr std::uint32_t kDefaultStunResendMs = 200;
inline constexpr std::uint32_t kDefaultStunMaxSends = 5;
inline constexpr std::uint32_t kDefaultKeepAliveMs = 1000;
inline constexpr std::uint16_t kStunPort = 3478;

// The names whose servers a STUN exchange asks.
struct StunServerNames {
    CVsString primary;
    CVsString secondary;
    // Used in place of the primary when that is not set.
    CVsString defaultHost;

    [[nodiscard]] bool IsEmpty() const {
        return primary.IsEmpty() && secondary.IsEmpty() && defaultHost.IsEmpty();
    }
};

struct StunSettings {
    CVsString primaryServer;
    CVsString secondaryServer;
    // The tunnelling service's host, looked up for STUN too when no primary server is set.
    CVsString defaultHost;
    std::uint32_t resendMs = kDefaultStunResendMs;
    std::uint32_t maxSends = kDefaultStunMaxSends;
    std::optional<FirewallType> forcedType;
    std::uint64_t keepAliveMs = kDefaultKeepAliveMs;
    CVsString backupDiscoveryUrl;
    CVsString integrityKey;

    [[nodiscard]] StunServerNames ServerNames() const {
        return {primaryServer, secondaryServer, defaultHost};
    }
};

// A forced type outside 0 to 14 is no forced type at all.
[[nodiscard]] std::optional<FirewallType> ForcedFirewallType(std::int32_t value);

// What the STUN client and the SIP and RTP port probes read, the tunnelling service's host among it.
[[nodiscard]] StunSettings ReadStunSettings(const ISettingsReader& settings);

}  // namespace ringwell
