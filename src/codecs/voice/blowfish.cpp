#include "codecs/voice/blowfish.h"

#include <algorithm>

#include "codecs/voice/pi_fraction_words.h"

namespace ringwell {
namespace {

constexpr std::size_t kMaxKeyBytes = 72;
constexpr int kRounds = 16;

std::uint32_t Mix(const BlowfishSchedule& s, std::uint32_t x) {
    const auto a = s.boxes[0][(x >> 24) & 0xFF];
    const auto b = s.boxes[1][(x >> 16) & 0xFF];
    const auto c = s.boxes[2][(x >> 8) & 0xFF];
    const auto d = s.boxes[3][x & 0xFF];
    return ((a + b) ^ c) + d;
}

}  // namespace

void BlowfishEncryptBlock(const BlowfishSchedule& schedule, std::uint32_t& left, std::uint32_t& right) {
    std::uint32_t l = left;
    std::uint32_t r = right;
    for (int round = 0; round < kRounds; ++round) {
        l ^= schedule.subkeys[static_cast<std::size_t>(round)];
        r ^= Mix(schedule, l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= schedule.subkeys[16];
    l ^= schedule.subkeys[17];
    left = l;
    right = r;
}

BlowfishSchedule BlowfishKeySchedule(std::span<const std::uint8_t> key) {
    BlowfishSchedule s;
    std::copy_n(kPiFractionWords.begin(), s.subkeys.size(), s.subkeys.begin());
    for (std::size_t box = 0; box < 4; ++box) {
        std::copy_n(kPiFractionWords.begin() + static_cast<std::ptrdiff_t>(18 + 256 * box), 256,
                    s.boxes[box].begin());
    }
    key = key.first(std::min(key.size(), kMaxKeyBytes));
    if (!key.empty()) {
        std::size_t at = 0;
        for (std::uint32_t& subkey : s.subkeys) {
            std::uint32_t word = 0;
            for (int i = 0; i < 4; ++i) {
                word = (word << 8) | key[at];
                at = (at + 1) % key.size();
            }
            subkey ^= word;
        }
    }
    std::uint32_t l = 0;
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < s.subkeys.size(); i += 2) {
        BlowfishEncryptBlock(s, l, r);
        s.subkeys[i] = l;
        s.subkeys[i + 1] = r;
    }
    for (auto& box : s.boxes) {
        for (std::size_t i = 0; i < box.size(); i += 2) {
            BlowfishEncryptBlock(s, l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
    return s;
}

}  // namespace ringwell
