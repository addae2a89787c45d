#include "sip/manager/sdp_session.h"

#include <string>

#include "net/inet_address.h"
#include "net/sha1_digest.h"
#include "sip/manager/text_scan.h"

namespace ringwell {
namespace {

// Stands in the place of the version while the body's digest is taken, so the version itself never
// changes the digest.
constexpr std::string_view kVersionPlaceholder = "{F9739D6C-6B4E-4e7f-8141-2E0A18B09CAD}";
constexpr std::string_view kTelephoneEvent = "telephone-event/8000";

std::vector<std::size_t> ListedCodecs(const SdpOfferInput& input, const std::vector<std::uint8_t>& enabled) {
    std::vector<std::size_t> listed;
    const auto count = input.codecs.size();
    if (input.preferredInternalType) {
        for (std::size_t i = 0; i < count; ++i) {
            if (enabled[i] != 0 && input.codecs[i].internalType == *input.preferredInternalType) {
                listed.push_back(i);
                break;
            }
        }
    }
    for (std::uint32_t priority = 1; priority <= count; ++priority) {
        for (std::size_t i = 0; i < count; ++i) {
            if (enabled[i] == 0 || input.codecs[i].priority != priority) continue;
            if (!listed.empty() && listed.front() == i && input.preferredInternalType) continue;
            listed.push_back(i);
        }
    }
    // Codecs whose priority is outside 1..count still go out, behind the ordered ones.
    for (std::size_t i = 0; i < count; ++i) {
        if (enabled[i] == 0) continue;
        bool present = false;
        for (auto j : listed) present = present || j == i;
        if (!present) listed.push_back(i);
    }
    return listed;
}

std::string WriteBody(const SdpOfferInput& input, const std::vector<std::uint8_t>& enabled,
                      std::string_view version) {
    const auto listed = ListedCodecs(input, enabled);
    std::string out = "v=0\r\n";
    out += "o=";
    out += input.userName.IsEmpty() ? std::string_view("anonymous") : input.userName.view();
    out += ' ';
    out += std::to_string(input.sessionId);
    out += ' ';
    out += version;
    out += " IN IP4 ";
    out += input.mediaAddress.view();
    out += "\r\ns=Tessel\r\n";
    out +=
        input.hold ? std::string("c=IN IP4 0.0.0.0") : "c=IN IP4 " + std::string(input.mediaAddress.view());
    out += "\r\nt=0 0\r\nm=audio ";
    out += std::to_string(input.mediaPort);
    out += " RTP/AVP";
    const std::size_t written = input.basic ? std::min<std::size_t>(listed.size(), 1) : listed.size();
    for (std::size_t k = 0; k < written; ++k) {
        out += ' ';
        out += std::to_string(input.codecs[listed[k]].payloadType);
    }
    if (!input.basic) {
        out += ' ';
        out += std::to_string(input.dtmfPayload);
    }
    out += "\r\n";
    auto rtpmap = [&](std::size_t i) {
        out += "a=rtpmap:";
        out += std::to_string(input.codecs[i].payloadType);
        out += ' ';
        out += input.codecs[i].rtpMap.view();
        out += "\r\n";
    };
    if (input.basic) {
        if (!listed.empty()) rtpmap(listed.front());
    } else {
        for (std::size_t i = 0; i < input.codecs.size(); ++i) {
            if (enabled[i] != 0) rtpmap(i);
        }
        out += "a=rtpmap:" + std::to_string(input.dtmfPayload) + " " + std::string(kTelephoneEvent) + "\r\n";
        out += "a=fmtp:" + std::to_string(input.dtmfPayload) + " 0-15\r\n";
    }
    return out;
}

}  // namespace

CVsString BuildSdpOffer(const SdpOfferInput& input, std::vector<std::uint8_t>& enabled,
                        SdpVersioning& versioning, std::uint64_t now) {
    enabled.resize(input.codecs.size(), 0);
    for (std::size_t i = 0; i < input.codecs.size(); ++i) {
        if (input.codecs[i].internalType == kNeverOfferedCodec) enabled[i] = 0;
    }
    bool any = false;
    for (auto flag : enabled) any = any || flag != 0;
    if (!any) {
        for (std::size_t i = 0; i < input.codecs.size(); ++i) {
            if (input.codecs[i].internalType == input.fallbackInternalType) {
                enabled[i] = 1;
                break;
            }
        }
    }
    const std::string shape = WriteBody(input, enabled, kVersionPlaceholder);
    CVsSha1 sha;
    sha.Update(shape.data(), shape.size());
    sha.Final();
    const CVsString digest = sha.ToHex();
    if (digest != versioning.digest) {
        versioning.digest = digest;
        versioning.version = static_cast<std::uint32_t>(now & 0xFFFFFFFFULL);
    }
    return CVsString(WriteBody(input, enabled, std::to_string(versioning.version)));
}

std::uint32_t FindRtpMapPayload(std::string_view sdp, std::string_view encoding, std::uint32_t defaultValue) {
    const std::string wanted = sip_text::Lower(sip_text::Trim(encoding));
    if (wanted.empty()) return defaultValue;
    std::optional<std::uint32_t> found;
    sip_text::ForEachLine(sdp, [&](std::string_view line) {
        const std::string text = sip_text::Lower(sip_text::Trim(line));
        constexpr std::string_view kPrefix = "a=rtpmap:";
        if (text.rfind(kPrefix, 0) != 0) return true;
        std::string_view rest = std::string_view(text).substr(kPrefix.size());
        const auto blank = rest.find_first_of(" \t");
        if (blank == std::string_view::npos) return true;
        const auto number = sip_text::ParseDecimal(rest.substr(0, blank));
        const std::string_view name = sip_text::Trim(rest.substr(blank));
        // The name must be the whole encoding, or the encoding with its channel count behind it.
        const bool same =
            name == wanted || (name.size() > wanted.size() && name.substr(0, wanted.size()) == wanted &&
                               name[wanted.size()] == '/' && wanted.find('/') != std::string::npos);
        if (number && same) {
            found = number;
            return false;
        }
        return true;
    });
    return found.value_or(defaultValue);
}

std::uint32_t FindFmtpFrame(std::string_view sdp, std::uint32_t payload, std::uint32_t defaultValue) {
    std::optional<std::uint32_t> found;
    const std::string prefix = "a=fmtp:" + std::to_string(payload);
    sip_text::ForEachLine(sdp, [&](std::string_view line) {
        const std::string text = sip_text::Lower(sip_text::RemoveBlanks(line));
        if (text.rfind(prefix, 0) != 0) return true;
        // "a=fmtp:18" is not the line of payload 1.
        if (text.size() > prefix.size() && IsDigitAscii(text[prefix.size()])) return true;
        const auto at = text.find("frame=", prefix.size());
        if (at == std::string::npos) return false;
        std::string_view value = std::string_view(text).substr(at + 6);
        value = value.substr(0, value.find(';'));
        found = sip_text::ParseDecimal(value);
        return false;
    });
    return found.value_or(defaultValue);
}

std::optional<SdpAnswer> ParseSdpAnswer(std::string_view sdp, std::span<const SdpCodec> codecs,
                                        std::span<const std::uint8_t> enabled, bool forceInBandDtmf) {
    constexpr std::string_view kConnection = "c=IN IP4 ";
    const auto c = sdp.find(kConnection);
    if (c == std::string_view::npos) return std::nullopt;
    const std::string_view afterC = sdp.substr(c + kConnection.size());
    const auto addressEnd = afterC.find_first_of("/\r\n");
    if (addressEnd == std::string_view::npos) return std::nullopt;
    const auto address = ParseDottedAddress(sip_text::Trim(afterC.substr(0, addressEnd)));
    if (!address) return std::nullopt;

    constexpr std::string_view kAudio = "m=audio ";
    const auto m = sdp.find(kAudio);
    if (m == std::string_view::npos) return std::nullopt;
    std::string_view mline = sdp.substr(m + kAudio.size());
    mline = mline.substr(0, mline.find_first_of("\r\n"));
    const auto portEnd = mline.find(' ');
    if (portEnd == std::string_view::npos) return std::nullopt;
    const auto port = sip_text::ParseDecimal(mline.substr(0, portEnd));
    if (!port || *port > 0xFFFF) return std::nullopt;
    // The formats follow the transport; each is looked for with a blank on both sides.
    std::string formats(mline.substr(portEnd));
    {
        const auto proto = formats.find_first_not_of(' ');
        const auto afterProto = proto == std::string::npos ? std::string::npos : formats.find(' ', proto);
        formats = afterProto == std::string::npos ? std::string(" ") : formats.substr(afterProto) + " ";
    }

    SdpAnswer answer;
    answer.address = *address;
    answer.port = static_cast<std::uint16_t>(*port);
    const std::string lower = sip_text::Lower(sdp);
    const auto dtmf = FindRtpMapPayload(lower, kTelephoneEvent, 0xFFFFFFFFU);
    if (dtmf != 0xFFFFFFFFU && !forceInBandDtmf) {
        answer.telephoneEvent = true;
        answer.telephoneEventPayload = dtmf;
    }

    const auto count = codecs.size();
    answer.offered.assign(count, 0);
    answer.frames.assign(count, 0);
    std::vector<std::size_t> position(count, std::string::npos);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& codec = codecs[i];
        const bool dynamic = codec.payloadType >= 96 && codec.payloadType <= 127;
        const std::uint32_t fallback = dynamic ? 0xFFFFFFFFU : codec.payloadType;
        const std::uint32_t peer = FindRtpMapPayload(lower, codec.rtpMap.view(), fallback);
        answer.mappings.push_back({peer, codec.internalType, codec.payloadType});
        if (peer == 0xFFFFFFFFU || codec.internalType == kNeverOfferedCodec) continue;
        const auto at = formats.find(" " + std::to_string(peer) + " ");
        if (at == std::string::npos) continue;
        answer.offered[i] = 1;
        position[i] = at;
        answer.frames[i] = FindFmtpFrame(lower, peer, 0);
    }

    auto offeredCount = [&] {
        std::size_t n = 0;
        for (auto o : answer.offered) n += o != 0 ? 1 : 0;
        return n;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const bool here = i < enabled.size() && enabled[i] != 0;
        if (answer.offered[i] != 0 && !here && offeredCount() >= 2) answer.offered[i] = 0;
    }
    std::size_t best = std::string::npos;
    for (std::size_t i = 0; i < count; ++i) {
        if (answer.offered[i] == 0) continue;
        if (best == std::string::npos || position[i] < position[best]) best = i;
    }
    if (best != std::string::npos) {
        answer.chosenInternalType = codecs[best].internalType;
        answer.chosenFrame = answer.frames[best];
    }
    return answer;
}

}  // namespace ringwell
