// One Huffman table of a baseline JPEG scan, built from the code counts and symbols of a DHT segment in
// the canonical way: codes of each length follow on from the last code of the length before, doubled.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "web/jpeg_bit_reader.h"

namespace ringwell {

class JpegHuffmanTable {
  public:
    static constexpr int kMaxCodeLength = 16;
    static constexpr std::size_t kMaxSymbols = 256;

    // An empty table: no code matches.
    JpegHuffmanTable() { maxCode_.fill(-1); }

    // Nothing when the counts give more than 256 symbols, fewer symbols are given than counted, or the
    // codes of some length do not fit in that many bits.
    [[nodiscard]] static std::optional<JpegHuffmanTable> Build(std::span<const std::uint8_t, 16> counts,
                                                               std::span<const std::uint8_t> symbols);

    // The symbol of the next code, its bits taken; nothing, with no bits taken, when no code of up to
    // 16 bits matches.
    [[nodiscard]] std::optional<std::uint8_t> Decode(JpegBitReader& bits) const;

  private:
    // Indexed by code length; a length without codes has maxCode -1.
    std::array<std::int32_t, kMaxCodeLength + 1> minCode_{};
    std::array<std::int32_t, kMaxCodeLength + 1> maxCode_{};
    std::array<std::int32_t, kMaxCodeLength + 1> firstSymbol_{};
    std::vector<std::uint8_t> symbols_;
};

}  // namespace ringwell
