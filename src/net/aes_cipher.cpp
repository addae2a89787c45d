#include "net/aes_cipher.h"

#include <algorithm>

#include "net/md5.h"
#include "net/sha1.h"

namespace ringwell {
namespace {

constexpr std::array<std::uint8_t, 256> kSBox = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16};

constexpr std::array<std::uint8_t, 11> kRoundConstants = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20,
                                                          0x40, 0x80, 0x1B, 0x36, 0x6C};

constexpr std::array<std::uint8_t, 256> BuildInverseSBox() {
    std::array<std::uint8_t, 256> inverse{};
    for (std::size_t i = 0; i < 256; ++i) inverse[kSBox[i]] = static_cast<std::uint8_t>(i);
    return inverse;
}

constexpr std::array<std::uint8_t, 256> kInverseSBox = BuildInverseSBox();

std::uint32_t SubWord(std::uint32_t w) {
    return (static_cast<std::uint32_t>(kSBox[w >> 24]) << 24) |
           (static_cast<std::uint32_t>(kSBox[(w >> 16) & 0xFF]) << 16) |
           (static_cast<std::uint32_t>(kSBox[(w >> 8) & 0xFF]) << 8) | kSBox[w & 0xFF];
}

using State = std::array<std::uint8_t, 16>;  // byte r + 4c is row r of column c

void AddRoundKey(State& s, const std::uint32_t* words) {
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t r = 0; r < 4; ++r)
            s[4 * c + r] ^= static_cast<std::uint8_t>(words[c] >> (24 - 8 * r));
}

void ShiftRows(State& s, bool inverse) {
    const State in = s;
    for (std::size_t r = 1; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) {
            const std::size_t from = inverse ? (c + 4 - r) % 4 : (c + r) % 4;
            s[4 * c + r] = in[4 * from + r];
        }
}

void MixColumns(State& s, bool inverse) {
    const std::array<std::uint8_t, 4> m = inverse ? std::array<std::uint8_t, 4>{0x0e, 0x0b, 0x0d, 0x09}
                                                  : std::array<std::uint8_t, 4>{2, 3, 1, 1};
    for (std::size_t c = 0; c < 4; ++c) {
        const std::array<std::uint8_t, 4> col = {s[4 * c], s[4 * c + 1], s[4 * c + 2], s[4 * c + 3]};
        for (std::size_t r = 0; r < 4; ++r) {
            std::uint8_t v = 0;
            for (std::size_t k = 0; k < 4; ++k) v ^= VsAesMul(m[(k + 4 - r) % 4], col[k]);
            s[4 * c + r] = v;
        }
    }
}

}  // namespace

std::uint8_t VsAesMul(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b != 0) {
        if (b & 1U) product ^= a;
        // Doubling overflows GF(2^8) exactly when the value before it has its top bit set.
        a = (a > 0x7F) ? static_cast<std::uint8_t>((a << 1) ^ 0x1B) : static_cast<std::uint8_t>(a << 1);
        b = static_cast<std::uint8_t>(b >> 1);
    }
    return product;
}

VsAesContext::VsAesContext(std::string_view keyText, bool encipher, int keyBits) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(keyText.data());
    const Sha1Digest sha = VsSha1(std::span(bytes, keyText.size()));
    const Md5Digest md5 = VsMd5(std::span(bytes, keyText.size()));
    std::array<std::uint8_t, 37> material{};
    std::copy(sha.begin(), sha.end(), material.begin());
    std::copy(md5.begin(), md5.end(), material.begin() + 20);
    VsAesSetKey(std::span<const std::uint8_t, 32>(material.data(), 32), encipher, keyBits);
    material.fill(0);
}

VsAesContext::VsAesContext(std::span<const std::uint8_t, 32> key, bool encipher, int keyBits) {
    VsAesSetKey(key, encipher, keyBits);
}

void VsAesContext::VsAesSetKey(std::span<const std::uint8_t, 32> key, bool encipher, int keyBits) {
    keyWords_ = keyBits == 192 ? 6 : keyBits == 256 ? 8 : 4;
    rounds_ = keyWords_ + 6;
    std::copy(key.begin(), key.end(), key_.begin());
    decipher_ = !encipher;
    VsAesExpandKey();
}

void VsAesContext::VsAesExpandKey() {
    const auto nk = static_cast<std::size_t>(keyWords_);
    const std::size_t total = 4 * (static_cast<std::size_t>(rounds_) + 1);
    for (std::size_t i = 0; i < nk; ++i)
        roundKeys_[i] = (static_cast<std::uint32_t>(key_[4 * i]) << 24) |
                        (static_cast<std::uint32_t>(key_[4 * i + 1]) << 16) |
                        (static_cast<std::uint32_t>(key_[4 * i + 2]) << 8) | key_[4 * i + 3];
    for (std::size_t i = nk; i < total; ++i) {
        std::uint32_t temp = roundKeys_[i - 1];
        if (i % nk == 0)
            temp = SubWord((temp << 8) | (temp >> 24)) ^
                   (static_cast<std::uint32_t>(kRoundConstants[i / nk - 1]) << 24);
        else if (nk > 6 && i % nk == 4)
            temp = SubWord(temp);
        roundKeys_[i] = roundKeys_[i - nk] ^ temp;
    }
}

void VsAesContext::VsAesBlock(const std::uint8_t* in, std::uint8_t* out) const {
    State s{};
    std::copy_n(in, 16, s.begin());
    const auto nr = static_cast<std::size_t>(rounds_);
    if (!decipher_) {
        AddRoundKey(s, roundKeys_.data());
        for (std::size_t round = 1; round <= nr; ++round) {
            for (auto& b : s) b = kSBox[b];
            ShiftRows(s, false);
            if (round != nr) MixColumns(s, false);
            AddRoundKey(s, &roundKeys_[4 * round]);
        }
    } else {
        AddRoundKey(s, &roundKeys_[4 * nr]);
        for (std::size_t round = nr; round-- > 0;) {
            ShiftRows(s, true);
            for (auto& b : s) b = kInverseSBox[b];
            AddRoundKey(s, &roundKeys_[4 * round]);
            if (round != 0) MixColumns(s, true);
        }
    }
    std::copy(s.begin(), s.end(), out);
}

void VsAesContext::TransformUnit(std::span<std::uint8_t> unit) const {
    if (unit.size() >= kUnitSize) VsAesBlock(unit.data(), unit.data());
}

}  // namespace ringwell
