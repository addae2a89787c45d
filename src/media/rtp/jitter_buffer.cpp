#include "media/rtp/jitter_buffer.h"

#include <algorithm>

namespace ringwell {

std::int32_t JitterBuffer::Ahead(std::uint16_t sequence) const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(sequence - *lastDelivered_));
}

void JitterBuffer::Deliver(const HeldPayload& packet, const Delivery& deliver) {
    if (lastDelivered_) skipped_ += static_cast<std::uint32_t>(Ahead(packet.sequence) - 1);
    lastDelivered_ = packet.sequence;
    deliver(packet);
}

void JitterBuffer::Restart() {
    lastDelivered_.reset();
    lateCount_ = 0;
    held_.clear();
}

void JitterBuffer::Receive(HeldPayload packet, std::uint64_t now, const Delivery& deliver) {
    if (!lastDelivered_ || Ahead(packet.sequence) == 1) {
        lateCount_ = 0;
        Deliver(packet, deliver);
    } else if (Ahead(packet.sequence) <= 0) {
        // A repeat or a straggler. A run of them means numbers that start again elsewhere.
        if (++lateCount_ > kLateResetCount) Restart();
        return;
    } else {
        lateCount_ = 0;
        packet.arrival = now;
        const auto after = std::find_if(held_.begin(), held_.end(), [&](const HeldPayload& h) {
            return Ahead(h.sequence) > Ahead(packet.sequence);
        });
        held_.insert(after, std::move(packet));
    }
    Release(now, deliver);
}

void JitterBuffer::Release(std::uint64_t now, const Delivery& deliver) {
    if (!lastDelivered_) return;
    // A run of consecutive payloads behind the gap shows the missing ones are lost, not late.
    bool contiguous = held_.size() >= 2;
    for (auto it = held_.begin(); contiguous && std::next(it) != held_.end(); ++it)
        contiguous = static_cast<std::uint16_t>(std::next(it)->sequence - it->sequence) == 1;

    while (!held_.empty()) {
        const HeldPayload& head = held_.front();
        const std::int32_t ahead = Ahead(head.sequence);
        if (ahead <= 0) {
            // Already passed: a duplicate of something delivered.
            held_.pop_front();
            continue;
        }
        const bool waitedEnough = head.arrival + holdMs_ < now;
        if (ahead != 1 && !waitedEnough && !head.marker && !contiguous) return;
        Deliver(head, deliver);
        held_.pop_front();
    }
}

}  // namespace ringwell
