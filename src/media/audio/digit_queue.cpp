#include "media/audio/digit_queue.h"

#include <algorithm>

#include "media/audio/tone_tables.h"

namespace ringwell {

bool DigitQueue::Append(std::uint32_t code) {
    if (!IsDtmfCode(code)) return false;
    codes_.push_back(code);
    return true;
}

void DigitQueue::Clear() {
    codes_.clear();
    position_ = 0;
}

bool DigitQueue::NextBlock(std::span<std::int16_t> block, std::uint32_t toneBlocks) {
    if (codes_.empty()) {
        std::fill(block.begin(), block.end(), std::int16_t{0});
        return false;
    }
    toneBlocks = std::max<std::uint32_t>(toneBlocks, 1);
    const bool first = position_ == 0;
    if (position_ < toneBlocks) {
        const auto tone = ToneTables::Get().DtmfBlock(DtmfRow(codes_.front()), position_ % kDtmfDigitBlocks);
        std::copy_n(tone.begin(), std::min(tone.size(), block.size()), block.begin());
    } else {
        std::fill(block.begin(), block.end(), std::int16_t{0});
    }
    if (++position_ > toneBlocks) {
        codes_.pop_front();
        position_ = 0;
    }
    return first;
}

std::uint32_t DigitToneBlocks(std::int32_t toneLengthInSamples) {
    constexpr std::int32_t kSamplesPerBlockStep = 1600;
    return static_cast<std::uint32_t>(std::max(toneLengthInSamples / kSamplesPerBlockStep, 1));
}

}  // namespace ringwell
