#include "sip/manager/sip_settings.h"

#include <algorithm>

#include "settings/codec_settings.h"
#include "settings/settings_store.h"
#include "sip/manager/text_scan.h"

namespace ringwell {

SipLineCounts LoadLineCounts(const CSettingsStore& store) {
    SipLineCounts counts;
    const std::uint32_t visible = store.GetSettingInt("settings:TotalLines", 2);
    counts.total = std::max<std::uint32_t>(store.GetSettingInt("settings:TotalLinesIncludingHidden", 2), 1);
    counts.visible = std::clamp<std::uint32_t>(std::min(visible, counts.total), 1, 2);
    return counts;
}

SipSettings LoadSipSettings(const CSettingsStore& store) {
    SipSettings s;
    auto ms = [&](std::string_view key, std::uint32_t def) {
        return static_cast<std::uint64_t>(store.GetSettingInt(key, def));
    };
    auto flag = [&](std::string_view key, std::uint32_t def) { return store.GetSettingInt(key, def) != 0; };
    s.reregisterMs = ms("settings:ReregisterProxyInSeconds", 3600) * 1000;
    s.doNotDisturb = store.GetSettingBool("settings:DNDEnabled", false);
    const std::uint64_t rings = ms("settings:RingsUntilForwardToVoiceMail", 0);
    s.forwardToVoiceMailMs =
        rings != 0 ? rings * 6000 : ms("settings:MillisecondsUntilForwardToVoiceMail", 15000);
    s.stopRingingMs = ms("settings:MillisecondsUntilStopRingingWhenNoVoiceMail", 90000);
    s.timings.messageTimeout = ms("settings:ShouldTimeOutSIPMessagesAfter", 4000);
    s.timings.byeTimeout = ms("settings:ShouldTimeOutByeSIPMessagesAfter", 2000);
    s.timings.resendInterval = ms("settings:ShouldResendSIPMessagesAfter", 900);
    s.timings.provisionalTimeout = ms("settings:ShouldTimeOutProvisionalSIPRepliesAfter", 60000);
    s.timings.provisionalResendWait = ms("settings:ShouldWaitToResendRequestAfterProvisionalReply", 10000);
    s.autoConference = store.GetSettingBool("settings:AutoConferenceEnabled", false);
    s.autoConferenceSecure = store.GetSettingBool("settings:AutoConferenceSecureLines", false);
    s.autoAnswer = store.GetSettingBool("settings:AutoAnswerEnabled", false);
    s.autoAnswerMs = ms("settings:SecondsUntilAutoAnswer", 6) * 1000;
    s.compactMessages = flag("settings:UseCompactSIPMessages", 0);
    s.basicSdp = flag("settings:UseBasicSDPMessages", 0);
    s.forceInBandDtmf = flag("settings:DTMFForceSendInBand", 0);
    s.rport = flag("settings:SIPMessagesUseRPort", 0);
    s.useRemotePreferredCodec = flag("codecs:SDPUseRemotePreferredCodecAsLocalPreferredCode", 1);
    s.obeyReverseUdp = flag("settings:ObeyReverseUDPForDirectDialSIP", 1);
    s.keepAlives = flag("settings:SendUDPKeepAliveMessagesToProxy", 0);
    s.keepAliveMs = store.GetSettingInt("settings:FrequencySendUDPKeepAliveMessagesToProxy", 1000);
    const CVsString server = store.GetSetting("custom_login:Server", "");
    s.customLoginServer = !server.IsEmpty();
    s.customLoginNotRequired =
        server.IsEmpty() || store.GetSettingInt("custom_login:BringUpDialogOnStartup", 1) == 0;
    s.dtmfPayload = store.GetSettingInt("settings:DTMFMagicNumber", kDefaultDtmfPayload);
    s.g711uInternalType = store.GetSettingInt("g711u:InternalMagicNumber", 0);
    s.incomingStartOnLine1 = store.GetSettingBool("settings:IncomingCallsStartOnLine1", false);
    s.outboundProxy = CVsString(sip_text::Trim(store.GetSetting("hosts:OutBoundSIPProxy", "").view()));
    return s;
}

std::optional<std::size_t> SipCodecTable::IndexOf(std::uint32_t internalType) const {
    for (std::size_t i = 0; i < codecs.size(); ++i) {
        if (codecs[i].internalType == internalType) return i;
    }
    return std::nullopt;
}

SipCodecTable LoadCodecTable(CSettingsStore& store) {
    SipCodecTable table;
    const std::uint32_t count = GetCodecCount(store);
    for (std::uint32_t i = 0; i < count; ++i) {
        SdpCodec codec;
        codec.internalType = GetCodecInternalMagicNumber(store, i);
        codec.payloadType = GetCodecMagicNumber(store, i);
        codec.rtpMap = GetCodecRtpMap(store, i);
        codec.priority = GetCodecOrder(store, i);
        table.codecs.push_back(codec);
        table.enabled.push_back(
            codec.internalType == kNeverOfferedCodec ? 0 : (IsCodecEnabled(store, i) ? 1 : 0));
        table.forceOn.push_back(GetCodecDialPrefixesForceOn(store, i));
        table.forceOff.push_back(GetCodecDialPrefixesForceOff(store, i));
    }
    return table;
}

bool HasTwoEnabledCodecs(const std::vector<std::uint8_t>& flags) {
    return std::count_if(flags.begin(), flags.end(), [](std::uint8_t f) { return f != 0; }) >= 2;
}

std::uint16_t DerivePortFromAddress(std::uint32_t address, std::uint32_t base) {
    const std::uint32_t o = address & 0xFF;
    if (o == 0 || o == 255) return static_cast<std::uint16_t>((base + 5000) % 65536);
    const std::uint32_t value =
        39000 * ((address / 256) % 8) + 18 * (((o - 1) / 2) + ((o % 2 == 0) ? 127 : 0)) + base + 6000;
    return static_cast<std::uint16_t>(value % 65536);
}

}  // namespace ringwell
