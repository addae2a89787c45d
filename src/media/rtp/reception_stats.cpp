#include "media/rtp/reception_stats.h"

#include <algorithm>

namespace ringwell {
namespace {

constexpr std::uint32_t kSequenceModulo = 0x10000;
constexpr std::int32_t kLostFieldMax = 0x7FFFFF;
constexpr std::int32_t kLostFieldMin = -0x800000;

}  // namespace

void ReceptionStats::OnPacket(std::uint16_t sequence, std::uint32_t timestamp, std::uint32_t arrival) {
    if (!started_) {
        started_ = true;
        maxSequence_ = sequence;
        baseSequence_ = sequence;
    } else {
        const auto delta = static_cast<std::uint16_t>(sequence - maxSequence_);
        if (delta < kMaxDropout) {
            // In order, perhaps with a gap; passing 65535 starts another cycle.
            if (sequence < maxSequence_) cycles_ += kSequenceModulo;
            maxSequence_ = sequence;
        } else if (delta <= kSequenceModulo - kMaxMisorder) {
            // A jump too far to be a gap: if the next packet follows it, the sender has restarted.
            if (sequence == badSequence_) {
                const std::uint32_t keptJitter = jitterScaled_;
                Reset();
                started_ = true;
                maxSequence_ = sequence;
                baseSequence_ = sequence;
                jitterScaled_ = keptJitter;
            } else {
                badSequence_ = (std::uint32_t{sequence} + 1) & (kSequenceModulo - 1);
                return;
            }
        }
        // A late or repeated packet counts as received but moves nothing.
    }
    ++received_;

    // Jitter: the change in transit time between two packets, smoothed by 1/16.
    const std::uint32_t transit = arrival - timestamp;
    if (havePrevious_) {
        const auto difference = static_cast<std::int32_t>(transit - previousTransit_);
        const std::uint32_t magnitude = difference < 0 ? 0U - static_cast<std::uint32_t>(difference)
                                                       : static_cast<std::uint32_t>(difference);
        jitterScaled_ = jitterScaled_ + magnitude - ((jitterScaled_ + 8) >> 4);
    }
    previousTransit_ = transit;
    havePrevious_ = true;
}

std::uint32_t ReceptionStats::Expected() const {
    if (!started_) return 0;
    return ExtendedHighest() - baseSequence_ + 1;
}

std::int32_t ReceptionStats::CumulativeLost() const {
    const std::int64_t lost = std::int64_t{Expected()} - std::int64_t{received_};
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(lost, kLostFieldMin, kLostFieldMax));
}

std::uint8_t ReceptionStats::TakeFractionLost() {
    const std::uint32_t expected = Expected();
    const std::uint32_t expectedInterval = expected - expectedPrior_;
    const std::uint32_t receivedInterval = received_ - receivedPrior_;
    expectedPrior_ = expected;
    receivedPrior_ = received_;
    if (expectedInterval == 0 || receivedInterval >= expectedInterval) return 0;
    const std::uint32_t lostInterval = expectedInterval - receivedInterval;
    return static_cast<std::uint8_t>(
        std::min<std::uint64_t>((std::uint64_t{lostInterval} << 8) / expectedInterval, 255));
}

}  // namespace ringwell
