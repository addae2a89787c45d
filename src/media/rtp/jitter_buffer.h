// The receive-side ordering of one stream: payloads that arrive in order go on at once, those behind a gap
// wait a little for the missing ones, and late or repeated ones are dropped. Sequence numbers are compared
// modulo 65536, so the wrap from 65535 to 0 is an ordinary step.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <vector>

#include "components/payload_type.h"

namespace ringwell {

struct HeldPayload {
    std::uint64_t arrival = 0;
    bool marker = false;
    std::uint16_t sequence = 0;
    std::uint32_t timestamp = 0;
    PayloadType codec = PayloadType::None;
    std::vector<std::uint8_t> payload;
};

class JitterBuffer {
  public:
    static constexpr std::uint32_t kDefaultHoldMs = 80;
    // More late packets in a row than this mean the sender restarted its numbers: start afresh.
    static constexpr std::uint32_t kLateResetCount = 8;

    using Delivery = std::function<void(const HeldPayload&)>;

    explicit JitterBuffer(std::uint32_t holdMs = kDefaultHoldMs) : holdMs_(holdMs) {}

    // A received payload, delivered now, held, or dropped as late.
    void Receive(HeldPayload packet, std::uint64_t now, const Delivery& deliver);
    // Delivers what has waited long enough, or what its predecessors no longer hold back.
    void Release(std::uint64_t now, const Delivery& deliver);
    // Forgets the order, so that the next payload goes on at once, and drops what is held.
    void Restart();

    [[nodiscard]] std::optional<std::uint16_t> LastDelivered() const { return lastDelivered_; }
    [[nodiscard]] std::uint32_t LateCount() const { return lateCount_; }
    // Sequence numbers skipped over when a later payload was delivered.
    [[nodiscard]] std::uint32_t SkippedCount() const { return skipped_; }
    [[nodiscard]] std::size_t HeldCount() const { return held_.size(); }

  private:
    // How far the number lies ahead of the last delivered one: positive ahead, 0 or less behind.
    [[nodiscard]] std::int32_t Ahead(std::uint16_t sequence) const;
    void Deliver(const HeldPayload& packet, const Delivery& deliver);

    std::uint32_t holdMs_;
    std::optional<std::uint16_t> lastDelivered_;
    std::uint32_t lateCount_ = 0;
    std::uint32_t skipped_ = 0;
    std::list<HeldPayload> held_;
};

}  // namespace ringwell
