#include "web/jpeg_huffman.h"

namespace ringwell {

std::optional<JpegHuffmanTable> JpegHuffmanTable::Build(std::span<const std::uint8_t, 16> counts,
                                                        std::span<const std::uint8_t> symbols) {
    std::size_t total = 0;
    for (const std::uint8_t c : counts) total += c;
    if (total > kMaxSymbols || total > symbols.size()) return std::nullopt;

    JpegHuffmanTable table;
    table.symbols_.assign(symbols.begin(), symbols.begin() + static_cast<std::ptrdiff_t>(total));
    std::int32_t code = 0;
    std::int32_t next = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
        const std::int32_t count = counts[static_cast<std::size_t>(length - 1)];
        const auto at = static_cast<std::size_t>(length);
        if (count == 0) {
            table.maxCode_[at] = -1;
        } else {
            table.firstSymbol_[at] = next;
            table.minCode_[at] = code;
            table.maxCode_[at] = code + count - 1;
            code += count;
            next += count;
            // Every code of this length must be a number of `length` bits.
            if (code > (1 << length)) return std::nullopt;
        }
        code <<= 1;
    }
    return table;
}

std::optional<std::uint8_t> JpegHuffmanTable::Decode(JpegBitReader& bits) const {
    for (int length = 1; length <= kMaxCodeLength; ++length) {
        const auto at = static_cast<std::size_t>(length);
        if (maxCode_[at] < 0) continue;
        const auto code = static_cast<std::int32_t>(bits.Peek(length));
        if (code >= minCode_[at] && code <= maxCode_[at]) {
            bits.Skip(length);
            return symbols_[static_cast<std::size_t>(firstSymbol_[at] + code - minCode_[at])];
        }
    }
    return std::nullopt;
}

}  // namespace ringwell
