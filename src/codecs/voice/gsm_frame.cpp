#include "codecs/voice/gsm_frame.h"

#include <array>

namespace ringwell::gsm {
namespace {

constexpr unsigned kSignature = 0xD;
constexpr std::array<unsigned, 8> kLarWidths = {6, 6, 5, 5, 4, 4, 3, 3};

class BitWriter {
  public:
    explicit BitWriter(std::span<std::uint8_t, 33> out) : out_(out) {}
    void Put(unsigned value, unsigned width) {
        for (unsigned bit = width; bit-- > 0;) {
            const auto byte = static_cast<std::size_t>(position_ / 8);
            const unsigned shift = 7 - position_ % 8;
            if (shift == 7) out_[byte] = 0;
            out_[byte] = static_cast<std::uint8_t>(out_[byte] | (((value >> bit) & 1U) << shift));
            ++position_;
        }
    }

  private:
    std::span<std::uint8_t, 33> out_;
    unsigned position_ = 0;
};

class BitReader {
  public:
    explicit BitReader(std::span<const std::uint8_t, 33> in) : in_(in) {}
    std::int16_t Take(unsigned width) {
        unsigned value = 0;
        for (unsigned i = 0; i < width; ++i) {
            const auto byte = static_cast<std::size_t>(position_ / 8);
            value = (value << 1) | ((static_cast<unsigned>(in_[byte]) >> (7 - position_ % 8)) & 1U);
            ++position_;
        }
        return static_cast<std::int16_t>(value);
    }

  private:
    std::span<const std::uint8_t, 33> in_;
    unsigned position_ = 0;
};

unsigned Field(std::int16_t value, unsigned width) {
    return static_cast<unsigned>(value) & ((1U << width) - 1);
}

}  // namespace

void PackFrame(const FrameParameters& parameters, std::span<std::uint8_t, 33> frame) {
    BitWriter out(frame);
    out.Put(kSignature, 4);
    for (std::size_t i = 0; i < 8; ++i) out.Put(Field(parameters.larc[i], kLarWidths[i]), kLarWidths[i]);
    for (std::size_t j = 0; j < kSubframes; ++j) {
        out.Put(Field(parameters.lag[j], 7), 7);
        out.Put(Field(parameters.gain[j], 2), 2);
        out.Put(Field(parameters.grid[j], 2), 2);
        out.Put(Field(parameters.blockMaximum[j], 6), 6);
        for (const std::int16_t pulse : parameters.pulses[j]) out.Put(Field(pulse, 3), 3);
    }
}

std::optional<FrameParameters> UnpackFrame(std::span<const std::uint8_t, 33> frame) {
    BitReader in(frame);
    if (static_cast<unsigned>(in.Take(4)) != kSignature) return std::nullopt;
    FrameParameters parameters;
    for (std::size_t i = 0; i < 8; ++i) parameters.larc[i] = in.Take(kLarWidths[i]);
    for (std::size_t j = 0; j < kSubframes; ++j) {
        parameters.lag[j] = in.Take(7);
        parameters.gain[j] = in.Take(2);
        parameters.grid[j] = in.Take(2);
        parameters.blockMaximum[j] = in.Take(6);
        for (std::int16_t& pulse : parameters.pulses[j]) pulse = in.Take(3);
    }
    return parameters;
}

}  // namespace ringwell::gsm
