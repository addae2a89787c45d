#include "net/des_cipher.h"

#include <algorithm>

namespace ringwell {

const std::array<std::uint8_t, 24> kDesDefaultKey = {0x3c, 0x5e, 0x71, 0xa2, 0x94, 0xd8, 0x0b, 0x6f,
                                                     0xe7, 0x29, 0xc4, 0x13, 0x8a, 0x5d, 0xf0, 0x36,
                                                     0x92, 0x4b, 0x07, 0xce, 0x61, 0xb8, 0x2d, 0xf5};

namespace {

// The tables of FIPS 46, bit positions counted from 1 at the most significant end.
constexpr std::array<int, 64> kInitialPermutation = {
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};

constexpr std::array<int, 48> kExpansion = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                            12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                            22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr std::array<int, 32> kPermutation = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                              2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr std::array<int, 56> kPermutedChoice1 = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                                  10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                                  63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                                  14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::array<int, 48> kPermutedChoice2 = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr std::array<int, 16> kRotations = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr std::uint8_t kSBoxes[8][4][16] = {{{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
                                             {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
                                             {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
                                             {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
                                            {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
                                             {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
                                             {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
                                             {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
                                            {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
                                             {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
                                             {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
                                             {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
                                            {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
                                             {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
                                             {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
                                             {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
                                            {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
                                             {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
                                             {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
                                             {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
                                            {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
                                             {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
                                             {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
                                             {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
                                            {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
                                             {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
                                             {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
                                             {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
                                            {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
                                             {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
                                             {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
                                             {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Picks bits of an input of inBits bits into a new value, one table entry per output bit.
template <std::size_t N>
constexpr std::uint64_t Permute(std::uint64_t in, int inBits, const std::array<int, N>& table) {
    std::uint64_t out = 0;
    for (const int position : table) out = (out << 1) | ((in >> (inBits - position)) & 1U);
    return out;
}

constexpr std::array<int, 64> InvertPermutation(const std::array<int, 64>& table) {
    std::array<int, 64> inverse{};
    for (std::size_t i = 0; i < 64; ++i)
        inverse[static_cast<std::size_t>(table[i] - 1)] = static_cast<int>(i + 1);
    return inverse;
}

constexpr std::array<int, 64> kFinalPermutation = InvertPermutation(kInitialPermutation);

// Each S-box combined with the permutation P: box i maps its six input bits to its share of f's output.
using CombinedTables = std::array<std::array<std::uint32_t, 64>, 8>;

constexpr CombinedTables BuildCombinedTables() {
    CombinedTables tables{};
    for (std::size_t box = 0; box < 8; ++box) {
        for (std::uint32_t six = 0; six < 64; ++six) {
            const std::uint32_t row = ((six >> 4) & 2U) | (six & 1U);
            const std::uint32_t column = (six >> 1) & 0xFU;
            const std::uint64_t value = kSBoxes[box][row][column];
            const std::uint64_t placed = value << (28 - 4 * box);
            tables[box][six] = static_cast<std::uint32_t>(Permute(placed, 32, kPermutation));
        }
    }
    return tables;
}

constexpr CombinedTables kCombined = BuildCombinedTables();

std::uint32_t RoundFunction(std::uint32_t right, std::uint64_t subkey) {
    const std::uint64_t mixed = Permute(right, 32, kExpansion) ^ subkey;
    std::uint32_t out = 0;
    for (std::size_t box = 0; box < 8; ++box) out |= kCombined[box][(mixed >> (42 - 6 * box)) & 0x3FU];
    return out;
}

DesSchedule MakeSchedule(std::span<const std::uint8_t> key8, DesDirection direction) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) key = (key << 8) | key8[i];
    const std::uint64_t chosen = Permute(key, 64, kPermutedChoice1);
    std::uint32_t c = static_cast<std::uint32_t>(chosen >> 28) & 0x0FFFFFFFU;
    std::uint32_t d = static_cast<std::uint32_t>(chosen) & 0x0FFFFFFFU;
    DesSchedule schedule{};
    for (std::size_t round = 0; round < 16; ++round) {
        const int r = kRotations[round];
        c = ((c << r) | (c >> (28 - r))) & 0x0FFFFFFFU;
        d = ((d << r) | (d >> (28 - r))) & 0x0FFFFFFFU;
        schedule[round] = Permute((static_cast<std::uint64_t>(c) << 28) | d, 56, kPermutedChoice2);
    }
    if (direction == DesDirection::Decipher) std::reverse(schedule.begin(), schedule.end());
    return schedule;
}

}  // namespace

std::array<std::uint32_t, 2> VsDesLoadBlock(const std::uint8_t* bytes) {
    std::array<std::uint32_t, 2> block{};
    for (std::size_t i = 0; i < 8; ++i) block[i / 4] = (block[i / 4] << 8) | bytes[i];
    return block;
}

void VsDesStoreBlock(const std::array<std::uint32_t, 2>& block, std::uint8_t* bytes) {
    for (std::size_t i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(block[i / 4] >> (24 - 8 * (i % 4)));
}

void VsDesRound(std::array<std::uint32_t, 2>& block, const DesSchedule& schedule) {
    const std::uint64_t permuted =
        Permute((static_cast<std::uint64_t>(block[0]) << 32) | block[1], 64, kInitialPermutation);
    std::uint32_t left = static_cast<std::uint32_t>(permuted >> 32);
    std::uint32_t right = static_cast<std::uint32_t>(permuted);
    for (const std::uint64_t subkey : schedule) {
        const std::uint32_t next = left ^ RoundFunction(right, subkey);
        left = right;
        right = next;
    }
    // The halves are not exchanged after the last round.
    const std::uint64_t out =
        Permute((static_cast<std::uint64_t>(right) << 32) | left, 64, kFinalPermutation);
    block = {static_cast<std::uint32_t>(out >> 32), static_cast<std::uint32_t>(out)};
}

VsDesContext::VsDesContext(std::string_view keyText, bool encipher, int keyType, int unitCount)
    : unitCount_(unitCount), unitSize_(unitCount > 0 ? static_cast<std::size_t>(unitCount) * 8 : 0) {
    const DesDirection direction = encipher ? DesDirection::Encipher : DesDirection::Decipher;
    if (keyType == static_cast<int>(DesKeyType::Single)) {
        std::array<std::uint8_t, 8> key{};
        VsDesMakeKey(keyText, key);
        VsDesKey(key, direction);
    } else if (keyType == static_cast<int>(DesKeyType::Double)) {
        std::array<std::uint8_t, 16> key{};
        VsDesMake2Key(keyText, key);
        VsDes2Key(key, direction);
    } else if (keyType == static_cast<int>(DesKeyType::Triple)) {
        std::array<std::uint8_t, 24> key{};
        VsDesMake3Key(keyText, key);
        VsDes3Key(key, direction);
    }
}

void VsDesContext::VsDesKey(std::span<const std::uint8_t, 8> key, DesDirection direction) {
    schedules_[0] = MakeSchedule(key, direction);
}

void VsDesContext::VsDes2Key(std::span<const std::uint8_t, 16> key, DesDirection direction) {
    const DesDirection opposite =
        direction == DesDirection::Encipher ? DesDirection::Decipher : DesDirection::Encipher;
    schedules_[1] = MakeSchedule(key.subspan(8, 8), opposite);
    schedules_[0] = MakeSchedule(key.subspan(0, 8), direction);
    schedules_[2] = schedules_[0];
}

void VsDesContext::VsDes3Key(std::span<const std::uint8_t, 24> key, DesDirection direction) {
    if (direction == DesDirection::Encipher) {
        schedules_[1] = MakeSchedule(key.subspan(8, 8), DesDirection::Decipher);
        schedules_[2] = MakeSchedule(key.subspan(16, 8), DesDirection::Encipher);
        schedules_[0] = MakeSchedule(key.subspan(0, 8), DesDirection::Encipher);
    } else {
        schedules_[1] = MakeSchedule(key.subspan(8, 8), DesDirection::Encipher);
        schedules_[2] = MakeSchedule(key.subspan(0, 8), DesDirection::Decipher);
        schedules_[0] = MakeSchedule(key.subspan(16, 8), DesDirection::Decipher);
    }
}

void VsDesContext::Derive(std::string_view text, std::span<std::uint8_t> key) {
    const auto saved = schedules_;
    const std::size_t n = key.size();
    if (n == 24)
        VsDes3Key(kDesDefaultKey, DesDirection::Encipher);
    else
        VsDes2Key(std::span<const std::uint8_t, 16>(kDesDefaultKey.data(), 16), DesDirection::Encipher);
    std::copy_n(kDesDefaultKey.begin(), n, key.begin());
    std::size_t pos = 0;
    do {
        for (std::size_t i = 0; i < n && pos < text.size(); ++i, ++pos)
            key[i] ^= static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[pos]) & 0x7F);
        if (n == 8)
            VsDesUnit8(key.data(), key.data());
        else if (n == 16)
            VsDesUnit16(key.data(), key.data());
        else
            VsDesUnit24(key.data(), key.data());
    } while (pos < text.size());
    schedules_ = saved;
}

void VsDesContext::VsDesMakeKey(std::string_view text, std::span<std::uint8_t, 8> key) { Derive(text, key); }
void VsDesContext::VsDesMake2Key(std::string_view text, std::span<std::uint8_t, 16> key) {
    Derive(text, key);
}
void VsDesContext::VsDesMake3Key(std::string_view text, std::span<std::uint8_t, 24> key) {
    Derive(text, key);
}

void VsDesContext::VsDesUnit8(const std::uint8_t* in, std::uint8_t* out) const {
    auto block = VsDesLoadBlock(in);
    for (const auto& schedule : schedules_) VsDesRound(block, schedule);
    VsDesStoreBlock(block, out);
}

void VsDesContext::VsDesUnit16(const std::uint8_t* in, std::uint8_t* out) const {
    std::array<std::array<std::uint32_t, 2>, 2> b = {VsDesLoadBlock(in), VsDesLoadBlock(in + 8)};
    for (std::size_t stage = 0; stage < 3; ++stage) {
        if (stage > 0) std::swap(b[0][1], b[1][0]);
        for (auto& block : b) VsDesRound(block, schedules_[stage]);
    }
    VsDesStoreBlock(b[0], out);
    VsDesStoreBlock(b[1], out + 8);
}

void VsDesContext::VsDesUnit24(const std::uint8_t* in, std::uint8_t* out) const {
    std::array<std::array<std::uint32_t, 2>, 3> b = {VsDesLoadBlock(in), VsDesLoadBlock(in + 8),
                                                     VsDesLoadBlock(in + 16)};
    for (std::size_t stage = 0; stage < 3; ++stage) {
        if (stage > 0) {
            std::swap(b[0][1], b[1][0]);
            std::swap(b[1][1], b[2][0]);
        }
        for (auto& block : b) VsDesRound(block, schedules_[stage]);
    }
    for (std::size_t i = 0; i < 3; ++i) VsDesStoreBlock(b[i], out + 8 * i);
}

void VsDesContext::TransformUnit(std::span<std::uint8_t> unit) const {
    if (unitCount_ == 1 && unit.size() >= 8)
        VsDesUnit8(unit.data(), unit.data());
    else if (unitCount_ == 2 && unit.size() >= 16)
        VsDesUnit16(unit.data(), unit.data());
    else if (unitCount_ == 3 && unit.size() >= 24)
        VsDesUnit24(unit.data(), unit.data());
}

}  // namespace ringwell
