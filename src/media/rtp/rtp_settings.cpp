#include "media/rtp/rtp_settings.h"

#include "settings/settings_accessors.h"

namespace ringwell {
namespace {

std::uint32_t Number(const ISettingsReader& settings, std::string_view key, std::uint32_t defaultValue) {
    return static_cast<std::uint32_t>(settings.GetSettingInt(key, static_cast<std::int32_t>(defaultValue)));
}

}  // namespace

RtpManagerSettings ReadRtpManagerSettings(const ISettingsReader& settings) {
    RtpManagerSettings result;
    result.obeyReverseUdpMapping = Number(settings, kObeyReverseUdpMappingKey, 1) != 0;
    result.sendRtcp = Number(settings, kSendRtcpKey, 1) != 0;
    result.encryptSetting = Number(settings, kEncryptMessagesKey, RtpManagerSettings::kDefaultEncryptSetting);
    return result;
}

RtpStreamSettings ReadRtpStreamSettings(const ISettingsReader& settings) {
    RtpStreamSettings result;
    result.holdMs = Number(settings, kHoldInJitterBufferKey, JitterBuffer::kDefaultHoldMs);
    result.keepAliveEnabled = Number(settings, kSendRtpKeepAliveKey, 1) != 0;
    result.keepAliveIntervalMs =
        Number(settings, kRtpKeepAliveFrequencyKey, RtpStreamSettings::kDefaultKeepAliveIntervalMs);
    result.keepAlivePayloadType =
        Number(settings, kKeepAlivePayloadTypeKey, RtpStreamSettings::kDefaultKeepAlivePayloadType);
    return result;
}

CVsString StoreRtpSettingsReader::GetSetting(std::string_view key, std::string_view defaultValue) const {
    return ringwell::GetSetting(key, defaultValue);
}

std::int32_t StoreRtpSettingsReader::GetSettingInt(std::string_view key, std::int32_t defaultValue) const {
    return static_cast<std::int32_t>(ringwell::GetSettingInt(key, static_cast<std::uint32_t>(defaultValue)));
}

}  // namespace ringwell
