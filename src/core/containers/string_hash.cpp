#include "core/containers/string_hash.h"

#include "core/text/ascii.h"

namespace ringwell {
namespace {

constexpr std::uint32_t kMultiplier = 1000003;
constexpr std::uint32_t kReserved = 0xFFFFFFFF;

// A byte as a signed 8-bit value widened to 32 bits, as the hash has always taken it.
constexpr std::uint32_t Widen(char c) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(c)));
}

template <typename Fold>
std::uint32_t Hash(std::string_view text, Fold fold) {
    if (text.empty()) return 0;
    std::uint32_t h = Widen(fold(text.front())) << 7;
    for (char c : text) h = (h * kMultiplier) ^ Widen(fold(c));
    h ^= static_cast<std::uint32_t>(text.size());
    return h == kReserved ? kReserved - 1 : h;
}

}  // namespace

std::uint32_t HashString(std::string_view text) {
    return Hash(text, [](char c) { return c; });
}

std::uint32_t HashStringNoCase(std::string_view text) { return Hash(text, ToUpperAscii); }

}  // namespace ringwell
