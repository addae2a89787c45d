#include "codecs/voice/bit_field.h"

#include <array>

namespace ringwell {
namespace {

constexpr std::array<std::uint16_t, 17> kMasks = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F,
                                                  0x003F, 0x007F, 0x00FF, 0x01FF, 0x03FF, 0x07FF,
                                                  0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

bool Inside(std::size_t size, std::ptrdiff_t position) {
    return position >= 0 && static_cast<std::size_t>(position) < size;
}

}  // namespace

std::ptrdiff_t WriteBitField(std::span<std::uint8_t> out, std::ptrdiff_t position, std::uint16_t value,
                             BitFieldWriter& writer, unsigned width) {
    const unsigned total = writer.count + width;
    const auto word = static_cast<std::uint16_t>((writer.pending << width) | value);
    if (total < 8) {
        writer.pending = word;
        writer.count = static_cast<std::uint16_t>(total);
        return position;
    }
    const unsigned shift = total - 8;
    const auto byte = static_cast<std::uint8_t>((word >> shift) & 0xFF);
    if (Inside(out.size(), position)) out[static_cast<std::size_t>(position)] = byte;
    writer.pending = static_cast<std::uint16_t>(word ^ (byte << shift));
    writer.count = static_cast<std::uint16_t>(total - 8);
    return position + 1;
}

std::ptrdiff_t ReadBitFieldBackward(std::span<const std::uint8_t> in, std::ptrdiff_t position,
                                    std::uint16_t& field, BitFieldReader& reader, unsigned width) {
    if (reader.count != 0 && width == 1) {
        field = reader.leftover & 1U;
        reader.leftover = static_cast<std::uint8_t>(reader.leftover >> 1);
        --reader.count;
        return position;
    }
    const std::uint8_t byte = Inside(in.size(), position) ? in[static_cast<std::size_t>(position)] : 0;
    const auto word = static_cast<std::uint16_t>(reader.leftover | (byte << reader.count));
    field = word & kMasks[width < kMasks.size() ? width : kMasks.size() - 1];
    reader.leftover = static_cast<std::uint8_t>((word >> width) & 0xFF);
    reader.count = static_cast<std::uint8_t>(reader.count + 8 - width);
    return position - 1;
}

}  // namespace ringwell
