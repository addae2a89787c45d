// The settings that steer the SIP manager, read in one pass from the settings store, with the line counts
// and the per-codec tables of the SDP exchange.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/vs_string.h"
#include "sip/manager/sdp_session.h"

namespace ringwell {

class CSettingsStore;

struct SipTimings {
    std::uint64_t messageTimeout = 4000;
    std::uint64_t byeTimeout = 2000;
    std::uint64_t resendInterval = 900;
    std::uint64_t provisionalTimeout = 60000;
    std::uint64_t provisionalResendWait = 10000;
};

struct SipSettings {
    std::uint64_t reregisterMs = 3600000;
    bool doNotDisturb = false;
    std::uint64_t forwardToVoiceMailMs = 15000;
    std::uint64_t stopRingingMs = 90000;
    SipTimings timings;
    bool autoConference = false;
    bool autoConferenceSecure = false;
    bool autoAnswer = false;
    std::uint64_t autoAnswerMs = 6000;
    bool compactMessages = false;
    bool basicSdp = false;
    bool forceInBandDtmf = false;
    bool rport = false;
    bool useRemotePreferredCodec = true;
    bool obeyReverseUdp = true;
    bool keepAlives = false;
    std::uint32_t keepAliveMs = 1000;
    bool customLoginServer = false;
    bool customLoginNotRequired = true;
    std::uint32_t dtmfPayload = kDefaultDtmfPayload;
    std::uint32_t g711uInternalType = 0;
    bool incomingStartOnLine1 = false;
    CVsString outboundProxy;  // "hosts:OutBoundSIPProxy"
};

struct SipLineCounts {
    std::uint32_t visible = 2;
    std::uint32_t total = 2;
};

// Visible lines are at most two, whatever is stored; hidden lines may be more.
[[nodiscard]] SipLineCounts LoadLineCounts(const CSettingsStore& store);
[[nodiscard]] SipSettings LoadSipSettings(const CSettingsStore& store);

// The codec list with the enabled and order values of each codec.
struct SipCodecTable {
    std::vector<SdpCodec> codecs;
    std::vector<std::uint8_t> enabled;
    std::vector<CVsString> forceOn;
    std::vector<CVsString> forceOff;

    [[nodiscard]] std::optional<std::size_t> IndexOf(std::uint32_t internalType) const;
};
[[nodiscard]] SipCodecTable LoadCodecTable(CSettingsStore& store);

// At least two flags are set.
[[nodiscard]] bool HasTwoEnabledCodecs(const std::vector<std::uint8_t>& flags);

// The port a SIP or RTP socket takes behind the NATs that map ports by address.
[[nodiscard]] std::uint16_t DerivePortFromAddress(std::uint32_t address, std::uint32_t base);

}  // namespace ringwell
