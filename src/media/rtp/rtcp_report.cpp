#include "media/rtp/rtcp_report.h"

#include <algorithm>

#include "media/rtp/rtp_packet.h"

namespace ringwell {
namespace {

constexpr std::uint8_t kOneBlock = 0x81;  // version 2, one report block or one chunk
constexpr std::uint16_t kSenderReportWords = 12;
constexpr std::uint16_t kReceiverReportWords = 7;
constexpr std::size_t kWord = 4;
constexpr std::size_t kMaxCnameLength = 255;

void PutReportBlock(std::vector<std::uint8_t>& out, std::uint32_t ssrc, std::uint8_t fractionLost,
                    std::int32_t cumulativeLost, std::uint32_t highest, std::uint32_t jitter,
                    std::uint32_t lastSr, std::uint32_t delay) {
    PutU32(out, ssrc);
    // The cumulative count is a signed 24-bit field.
    PutU32(out,
           (std::uint32_t{fractionLost} << 24) | (static_cast<std::uint32_t>(cumulativeLost) & 0xFFFFFFU));
    PutU32(out, highest);
    PutU32(out, jitter);
    PutU32(out, lastSr);
    PutU32(out, delay);
}

}  // namespace

CVsString RtcpCname(std::uint32_t address) {
    std::string text = "unknown@";
    text += std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
            std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
    return CVsString(text);
}

std::vector<std::uint8_t> BuildRtcpReport(const RtcpReportFields& f, const std::optional<CVsString>& cname) {
    std::vector<std::uint8_t> out;
    out.reserve(kRtcpReportSize + 32);

    out.push_back(kOneBlock);
    out.push_back(kRtcpSenderReport);
    PutU16(out, kSenderReportWords);
    PutU32(out, f.ssrc);
    PutU32(out, f.wallClock.seconds);
    PutU32(out, f.wallClock.fraction);
    PutU32(out, f.rtpTimestamp);
    PutU32(out, f.packetsSent);
    PutU32(out, f.octetsSent);
    PutReportBlock(out, f.ssrc, 0, 0, (std::uint32_t{f.sequenceSent} << 16) | f.sequenceSent, 0,
                   f.lastSenderReport, f.delaySinceLastSenderReport);

    out.push_back(kOneBlock);
    out.push_back(kRtcpReceiverReport);
    PutU16(out, kReceiverReportWords);
    PutU32(out, f.ssrc);
    PutReportBlock(out, f.remoteSsrc, f.fractionLost, f.cumulativeLost, f.extendedHighest, f.jitter,
                   f.lastSenderReport, f.delaySinceLastSenderReport);

    if (cname) {
        const std::size_t length = std::min(cname->view().size(), kMaxCnameLength);
        const std::size_t start = out.size();
        // Header, SSRC, item type and length, the text, then at least one zero up to a whole word.
        const std::size_t body = 8 + 2 + length;
        const std::size_t total = (body / kWord + 1) * kWord;
        out.push_back(kOneBlock);
        out.push_back(kRtcpSourceDescription);
        PutU16(out, static_cast<std::uint16_t>(total / kWord - 1));
        PutU32(out, f.ssrc);
        out.push_back(kRtcpCnameItem);
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), cname->view().begin(),
                   cname->view().begin() + static_cast<std::ptrdiff_t>(length));
        out.resize(start + total, 0);
    }
    return out;
}

}  // namespace ringwell
