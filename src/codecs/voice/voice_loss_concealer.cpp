#include "codecs/voice/voice_loss_concealer.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "codecs/voice/voice_object_result.h"

namespace ringwell {
namespace {

constexpr int kGoodMatch = 10;

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

CVoiceLossConcealer::CVoiceLossConcealer(int capacity, int longestGap)
    : capacity_(capacity > 0 ? static_cast<std::size_t>(capacity) : 0), longestGap_(longestGap) {
    try {
        ring_.resize(capacity_);
    } catch (const std::bad_alloc&) {
        ring_.clear();
    }
}

int CVoiceLossConcealer::Init() {
    if (ring_.empty()) return kVoiceObjectInitFailed;
    closed_ = false;
    return 0;
}

void CVoiceLossConcealer::Close() {
    ring_.clear();
    ring_.shrink_to_fit();
    start_ = 0;
    fill_ = 0;
    closed_ = true;
}

void CVoiceLossConcealer::AddHistory(std::span<const std::int16_t> samples) {
    if (closed_) return;
    const std::size_t capacity = ring_.size();
    if (samples.size() > capacity) samples = samples.last(capacity);
    std::size_t at = (start_ + fill_) % capacity;
    for (const std::int16_t sample : samples) {
        ring_[at] = sample;
        at = (at + 1) % capacity;
    }
    fill_ += samples.size();
    if (fill_ > capacity) {
        start_ = (start_ + fill_ - capacity) % capacity;
        fill_ = capacity;
    }
    concealed_ = 0;
}

void CVoiceLossConcealer::Conceal(std::span<std::int16_t> out) {
    if (closed_) return;
    const std::size_t n = out.size();
    concealed_ += n;
    if (fill_ == 0) {
        std::fill(out.begin(), out.end(), std::int16_t{0});
        return;
    }
    std::size_t written = 0;
    while (n - written >= fill_) {
        for (std::size_t i = 0; i < fill_; ++i) out[written + i] = At(i);
        written += fill_;
    }

    int last = 0;
    const std::size_t remainder = n - written;
    if (remainder > 0) {
        const std::size_t newest = fill_ - 1;
        last = At(newest);
        // The stretch that ended where the history ends, moved back to where it best meets the newest sample.
        const std::size_t from = newest - remainder;
        const long window = std::min<long>(static_cast<long>(fill_ - remainder) - 1, static_cast<long>(n));
        const std::size_t steps = window > 1 ? static_cast<std::size_t>((window - 1) / 2) : 0;
        std::size_t best = from;
        int bestDifference = std::abs(At(from) - last);
        for (std::size_t step = 1; step <= steps && bestDifference >= kGoodMatch; ++step) {
            const int difference = std::abs(At(from - step) - last);
            if (difference < bestDifference) {
                bestDifference = difference;
                best = from - step;
            }
        }
        for (std::size_t i = 0; i < remainder; ++i) out[written + i] = At(best + i);
    }

    // Join on smoothly: a straight ramp from the newest good sample to the first turning point. One sample
    // has no turning point to ramp to.
    if (n < 2) return;
    std::size_t turn = n - 1;
    for (std::size_t i = 2; i < n; ++i) {
        const int before = Sign(out[i - 1] - out[i - 2]);
        const int now = Sign(out[i] - out[i - 1]);
        if (before != 0 && now != 0 && before != now) {
            turn = i - 1;
            break;
        }
    }
    turn = std::max<std::size_t>(turn, 1);
    const int target = out[turn];
    const int step = (target - last) / static_cast<int>(turn);
    for (std::size_t k = 0; k < turn; ++k)
        out[k] = static_cast<std::int16_t>(last + step * static_cast<int>(k));
}

}  // namespace ringwell
