// The SDP bodies of a call's audio: the offer or answer this phone writes, and the reading of the peer's
// body into a media address, payload numbers and the codec chosen for the call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/text/vs_string.h"

namespace ringwell {

// One configured codec as the SDP code sees it; index order is the order of the settings' codec list.
struct SdpCodec {
    std::uint32_t internalType = 0;  // the managers' name of the codec
    std::uint32_t payloadType = 0;   // the RTP payload type written in SDP
    CVsString rtpMap;                // encoding name and clock rate, as after the number in "a=rtpmap:"
    std::uint32_t priority = 0;      // 1 comes first
};

// A codec that is never offered nor accepted, whatever its settings say.
inline constexpr std::uint32_t kNeverOfferedCodec = 4;
inline constexpr std::uint32_t kDefaultDtmfPayload = 101;

struct SdpOfferInput {
    CVsString userName;  // "anonymous" when empty
    CVsString mediaAddress;
    std::uint16_t mediaPort = 0;
    bool hold = false;
    bool basic = false;  // one codec, no telephone events
    std::uint32_t dtmfPayload = kDefaultDtmfPayload;
    std::span<const SdpCodec> codecs;
    std::optional<std::uint32_t> preferredInternalType;  // the codec chosen from the peer's SDP, listed first
    std::uint32_t fallbackInternalType = 0;              // enabled when nothing is
    std::uint32_t sessionId = 0;
};

// What a dialog keeps of the bodies it wrote, so that a repeated offer keeps its version.
struct SdpVersioning {
    CVsString digest;
    std::uint32_t version = 0;
};

// The body text. `enabled` holds one flag per codec; when none is set, the fallback codec's flag is set in
// it. The version changes, to the low bits of `now`, only when the content does.
[[nodiscard]] CVsString BuildSdpOffer(const SdpOfferInput& input, std::vector<std::uint8_t>& enabled,
                                      SdpVersioning& versioning, std::uint64_t now);

struct SdpPayloadMapping {
    std::uint32_t peerPayload = 0;
    std::uint32_t internalType = 0;
    std::uint32_t localPayload = 0;
};

struct SdpAnswer {
    std::uint32_t address = 0;  // host order
    std::uint16_t port = 0;
    bool telephoneEvent = false;
    std::uint32_t telephoneEventPayload = 0;
    std::vector<SdpPayloadMapping> mappings;  // one per codec, in codec index order
    std::vector<std::uint8_t> offered;
    std::vector<std::uint32_t> frames;
    std::optional<std::uint32_t> chosenInternalType;  // nothing when no codec is in common
    std::uint32_t chosenFrame = 0;
};

// The peer's body; nothing when it names no IPv4 connection address or no audio stream.
[[nodiscard]] std::optional<SdpAnswer> ParseSdpAnswer(std::string_view sdp, std::span<const SdpCodec> codecs,
                                                      std::span<const std::uint8_t> enabled,
                                                      bool forceInBandDtmf);

// The payload number of the "a=rtpmap:" line whose encoding is exactly `encoding` (case ignored), or the
// default.
[[nodiscard]] std::uint32_t FindRtpMapPayload(std::string_view sdp, std::string_view encoding,
                                              std::uint32_t defaultValue);
// The "frame=" value of the payload's own "a=fmtp:" line, or the default.
[[nodiscard]] std::uint32_t FindFmtpFrame(std::string_view sdp, std::uint32_t payload,
                                          std::uint32_t defaultValue);

}  // namespace ringwell
