// What the RTP manager and its streams read from the settings, and the reader over the program's store
// through which the phone gives them.
#pragma once

#include <cstdint>
#include <string_view>

#include "media/rtp/rtp_stream.h"
#include "settings/settings_reader.h"

namespace ringwell {

inline constexpr std::string_view kObeyReverseUdpMappingKey = "settings:ObeyReverseUDPMappingRules";
inline constexpr std::string_view kSendRtcpKey = "settings:SendRTCPMessages";
inline constexpr std::string_view kEncryptMessagesKey = "veilcrypt:EncryptVeilcryptMessages";
inline constexpr std::string_view kHoldInJitterBufferKey = "settings:HoldInJitterBufferInMilliseconds";
inline constexpr std::string_view kSendRtpKeepAliveKey = "settings:SendRTPKeepAliveMessages";
inline constexpr std::string_view kRtpKeepAliveFrequencyKey =
    "settings:SendRTPKeepAliveMessagesFrequencyInMilliseconds";
inline constexpr std::string_view kKeepAlivePayloadTypeKey = "settings:RTPKeepAliveBogusPayloadType";

struct RtpManagerSettings {
    static constexpr std::uint32_t kDefaultEncryptSetting = 5;

    bool obeyReverseUdpMapping = true;
    bool sendRtcp = true;
    // Kept as stored; its readers give it its meaning.
    std::uint32_t encryptSetting = kDefaultEncryptSetting;
};

[[nodiscard]] RtpManagerSettings ReadRtpManagerSettings(const ISettingsReader& settings);
[[nodiscard]] RtpStreamSettings ReadRtpStreamSettings(const ISettingsReader& settings);

// Reads the program's settings store; the defaults before there is one.
class StoreRtpSettingsReader final : public ISettingsReader {
  public:
    [[nodiscard]] CVsString GetSetting(std::string_view key, std::string_view defaultValue) const override;
    [[nodiscard]] std::int32_t GetSettingInt(std::string_view key, std::int32_t defaultValue) const override;
};

}  // namespace ringwell
