// The compound RTCP report that every active stream sends: a sender report, a receiver report on the
// remote source and, now and then, a source description with the phone's CNAME.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/text/vs_string.h"
#include "core/time/ntp_timestamp.h"

namespace ringwell {

inline constexpr std::uint8_t kRtcpSenderReport = 200;
inline constexpr std::uint8_t kRtcpReceiverReport = 201;
inline constexpr std::uint8_t kRtcpSourceDescription = 202;
inline constexpr std::uint8_t kRtcpCnameItem = 1;
inline constexpr std::size_t kRtcpReportSize = 84;

struct RtcpReportFields {
    std::uint32_t ssrc = 0;
    Timestamp wallClock;
    std::uint32_t rtpTimestamp = 0;
    std::uint32_t packetsSent = 0;
    std::uint32_t octetsSent = 0;
    // The sender report's own block carries the last sequence number sent in both halves.
    std::uint16_t sequenceSent = 0;
    // The receiver report's block on the remote source.
    std::uint32_t remoteSsrc = 0;
    std::uint8_t fractionLost = 0;
    std::int32_t cumulativeLost = 0;
    std::uint32_t extendedHighest = 0;
    std::uint32_t jitter = 0;
    // No sender report of the remote source is read, so there is no last SR to quote and no delay since
    // it: both blocks send 0, as a receiver that has none must.
    std::uint32_t lastSenderReport = 0;
    std::uint32_t delaySinceLastSenderReport = 0;
};

// The 84-byte report, followed by the source description when a CNAME is given.
[[nodiscard]] std::vector<std::uint8_t> BuildRtcpReport(const RtcpReportFields& fields,
                                                        const std::optional<CVsString>& cname);

// "unknown@" and the dotted address.
[[nodiscard]] CVsString RtcpCname(std::uint32_t address);

}  // namespace ringwell
