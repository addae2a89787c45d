#include "media/audio/playout_queue.h"

#include <algorithm>

namespace ringwell {

void PlayoutQueue::Append(SampleBlock frame) {
    if (frame.empty()) return;
    Entry entry;
    entry.count = frame.count();
    if (!frame.IsGap()) {
        const auto samples = frame.samples();
        entry.samples.assign(samples.begin(), samples.end());
        entry.count = static_cast<std::uint32_t>(entry.samples.size());
    }
    total_ += entry.count;
    entries_.push_back(std::move(entry));
}

void PlayoutQueue::Clear() {
    entries_.clear();
    total_ = 0;
}

void PlayoutQueue::TakeBlock(std::span<std::int16_t> block, CVoiceLossConcealer* concealer) {
    std::size_t filled = 0;
    while (filled < block.size() && !entries_.empty()) {
        Entry& front = entries_.front();
        const std::uint32_t take = std::min<std::uint32_t>(front.count - front.used,
                                                           static_cast<std::uint32_t>(block.size() - filled));
        const auto out = block.subspan(filled, take);
        if (front.samples.empty()) {
            if (concealer) {
                concealer->Conceal(out);
            } else {
                std::fill(out.begin(), out.end(), std::int16_t{0});
            }
        } else {
            const auto in = std::span<const std::int16_t>(front.samples).subspan(front.used, take);
            std::copy(in.begin(), in.end(), out.begin());
            if (concealer) concealer->AddHistory(in);
        }
        filled += take;
        front.used += take;
        total_ -= take;
        if (front.used == front.count) entries_.pop_front();
    }
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(filled), block.end(), std::int16_t{0});
}

void PlayoutQueue::DiscardFront(std::uint32_t& budget) {
    while (budget > 0 && !entries_.empty()) {
        const std::uint32_t left = entries_.front().count - entries_.front().used;
        budget -= std::min(budget, left);
        total_ -= left;
        entries_.pop_front();
    }
}

}  // namespace ringwell
