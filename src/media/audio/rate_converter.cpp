#include "media/audio/rate_converter.h"

#include <cmath>

namespace ringwell {

void RateConverter::SetRates(std::uint32_t inRate, std::uint32_t outRate) {
    step_ = outRate == 0 ? 0.0 : static_cast<double>(inRate) / static_cast<double>(outRate);
    if (!(step_ > 0.0)) step_ = 1.0;
    phase_ += step_;
}

void RateConverter::Reset() {
    step_ = 1.0;
    phase_ = 1.0;
    previous_ = 0;
    current_ = 0;
    pending_.clear();
}

std::size_t RateConverter::Convert(std::size_t outCount, std::span<const std::int16_t> in,
                                   std::vector<std::int16_t>& out) {
    std::size_t read = 0;
    std::size_t produced = 0;
    while (produced < outCount) {
        if (phase_ < 1.0) {
            const double value =
                static_cast<double>(previous_) * (1.0 - phase_) + static_cast<double>(current_) * phase_;
            out.push_back(static_cast<std::int16_t>(static_cast<std::int32_t>(std::lround(value)) >> 16));
            ++produced;
            phase_ += step_;
            continue;
        }
        if (read == in.size()) break;
        previous_ = current_;
        current_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(in[read++]))
                                             << 16);
        phase_ -= 1.0;
    }
    return read;
}

}  // namespace ringwell
