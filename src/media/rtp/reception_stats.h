// What the receiver reports of one remote source in its RTCP report block: the extended highest sequence
// number, the packets lost in all and since the previous report, and the interarrival jitter, each kept
// the way RFC 3550 defines it.
#pragma once

#include <cstdint>

namespace ringwell {

class ReceptionStats {
  public:
    // A jump ahead of at most this many packets is a gap; a step back of at most kMaxMisorder is a late
    // packet. Anything else is taken as the sender restarting its numbers once it goes on from there.
    static constexpr std::uint32_t kMaxDropout = 3000;
    static constexpr std::uint32_t kMaxMisorder = 100;

    // One accepted packet: its sequence number and timestamp, and its arrival in timestamp units.
    void OnPacket(std::uint16_t sequence, std::uint32_t timestamp, std::uint32_t arrival);
    void Reset() { *this = ReceptionStats(); }

    [[nodiscard]] bool HasReceived() const { return started_; }
    // Cycles of the sequence numbers in the upper half, the highest number in the lower.
    [[nodiscard]] std::uint32_t ExtendedHighest() const { return cycles_ + maxSequence_; }
    [[nodiscard]] std::uint32_t Received() const { return received_; }
    [[nodiscard]] std::uint32_t Expected() const;
    // Expected minus received, which duplicates can make negative, held to the 24 bits of the field.
    [[nodiscard]] std::int32_t CumulativeLost() const;
    [[nodiscard]] std::uint32_t Jitter() const { return jitterScaled_ >> 4; }

    // The fraction lost since the previous call, in 256ths, and the start of the next interval.
    std::uint8_t TakeFractionLost();

  private:
    bool started_ = false;
    std::uint16_t maxSequence_ = 0;
    std::uint32_t cycles_ = 0;
    std::uint32_t baseSequence_ = 0;
    // The sequence number that would confirm a restart; above 0xFFFF while none is awaited.
    std::uint32_t badSequence_ = 0x10001;
    std::uint32_t received_ = 0;
    std::uint32_t expectedPrior_ = 0;
    std::uint32_t receivedPrior_ = 0;
    bool havePrevious_ = false;
    std::uint32_t previousTransit_ = 0;
    // Sixteen times the jitter, so the running estimate keeps its fraction.
    std::uint32_t jitterScaled_ = 0;
};

}  // namespace ringwell
