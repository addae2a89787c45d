#include "net/md5.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ringwell {
namespace {

constexpr std::array<std::uint32_t, 64> kSineTable = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr std::array<int, 16> kShifts = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

std::uint32_t LoadLittle(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void VsMd5Transform(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) {
    std::array<std::uint32_t, 16> x{};
    for (std::size_t i = 0; i < 16; ++i) x[i] = LoadLittle(block + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (std::size_t i = 0; i < 64; ++i) {
        std::uint32_t f = 0;
        std::size_t g = 0;
        const std::size_t round = i / 16;
        if (round == 0) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (round == 1) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (round == 2) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t next = b + std::rotl(a + f + kSineTable[i] + x[g], kShifts[round * 4 + i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void VsMd5Init(VsMd5Context& context) {
    context.state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    context.buffered = 0;
    context.count = 0;
}

void VsMd5Update(VsMd5Context& context, std::span<const std::uint8_t> data) {
    context.count += data.size();
    std::size_t pos = 0;
    while (pos < data.size()) {
        const std::size_t take = std::min<std::size_t>(64 - context.buffered, data.size() - pos);
        std::memcpy(context.buffer.data() + context.buffered, data.data() + pos, take);
        context.buffered += static_cast<std::uint32_t>(take);
        pos += take;
        if (context.buffered == 64) {
            VsMd5Transform(context.state, context.buffer.data());
            context.buffered = 0;
        }
    }
}

void VsMd5Final(Md5Digest& digest, VsMd5Context& context) {
    const std::uint64_t bits = context.count * 8;
    std::array<std::uint8_t, 72> pad{};
    pad[0] = 0x80;
    const std::uint32_t n = context.buffered;
    const std::size_t padLength = n < 56 ? 56 - n : 120 - n;
    std::array<std::uint8_t, 8> length{};
    for (std::size_t i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    const std::uint64_t keep = context.count;
    VsMd5Update(context, std::span(pad.data(), padLength));
    VsMd5Update(context, length);
    context.count = keep;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<std::uint8_t>(context.state[i] >> (8 * j));
}

Md5Digest VsMd5(std::span<const std::uint8_t> data) {
    VsMd5Context context;
    VsMd5Init(context);
    VsMd5Update(context, data);
    Md5Digest digest{};
    VsMd5Final(digest, context);
    return digest;
}

}  // namespace ringwell
