#include "nat/stun/stun_settings.h"

namespace ringwell {
namespace {

std::uint32_t NonNegative(std::int32_t value, std::uint32_t fallback) {
    return value < 0 ? fallback : static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<FirewallType> ForcedFirewallType(std::int32_t value) {
    if (value < 0) return std::nullopt;
    return FirewallTypeFromCode(static_cast<std::uint32_t>(value));
}

StunSettings ReadStunSettings(const ISettingsReader& settings) {
    StunSettings s;
    s.primaryServer = settings.GetSetting(kPrimaryStunServerKey, "");
    s.secondaryServer = settings.GetSetting(kSecondaryStunServerKey, "");
    s.defaultHost = settings.GetSetting(kBurrowHostKey, kDefaultBurrowHost);
    s.resendMs =
        NonNegative(settings.GetSettingInt(kStunResendKey, kDefaultStunResendMs), kDefaultStunResendMs);
    s.maxSends =
        NonNegative(settings.GetSettingInt(kStunMaxRetriesKey, kDefaultStunMaxSends), kDefaultStunMaxSends);
    s.forcedType = ForcedFirewallType(settings.GetSettingInt(kForceFirewallTypeKey, -1));
    s.keepAliveMs =
        NonNegative(settings.GetSettingInt(kKeepAliveFrequencyKey, kDefaultKeepAliveMs), kDefaultKeepAliveMs);
    s.backupDiscoveryUrl = settings.GetSetting(kBackupDiscoverNatIpServerKey, "");
    s.integrityKey = settings.GetSetting(kStunIntegrityKeyKey, "");
    return s;
}

}  // namespace ringwell
