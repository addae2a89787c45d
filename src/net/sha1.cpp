#include "net/sha1.h"

#include <bit>

namespace ringwell {
namespace {

void VsSha1ProcessBlock(VsSha1Context& context) {
    constexpr std::array<std::uint32_t, 4> kRound = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    std::array<std::uint32_t, 80> w{};
    for (std::size_t t = 0; t < 16; ++t) {
        w[t] = (static_cast<std::uint32_t>(context.block[4 * t]) << 24) |
               (static_cast<std::uint32_t>(context.block[4 * t + 1]) << 16) |
               (static_cast<std::uint32_t>(context.block[4 * t + 2]) << 8) |
               static_cast<std::uint32_t>(context.block[4 * t + 3]);
    }
    for (std::size_t t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = context.state[0], b = context.state[1], c = context.state[2], d = context.state[3],
                  e = context.state[4];
    for (std::size_t t = 0; t < 80; ++t) {
        std::uint32_t f = 0;
        if (t < 20)
            f = (b & c) | (~b & d);
        else if (t < 40 || t >= 60)
            f = b ^ c ^ d;
        else
            f = (b & c) | (b & d) | (c & d);
        const std::uint32_t temp = std::rotl(a, 5) + f + e + w[t] + kRound[t / 20];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    }
    context.state[0] += a;
    context.state[1] += b;
    context.state[2] += c;
    context.state[3] += d;
    context.state[4] += e;
    context.index = 0;
}

void VsSha1PadMessage(VsSha1Context& context) {
    context.block[context.index++] = 0x80;
    if (context.index > 56) {
        while (context.index < 64) context.block[context.index++] = 0;
        VsSha1ProcessBlock(context);
    }
    while (context.index < 56) context.block[context.index++] = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        context.block[56 + i] = static_cast<std::uint8_t>(context.lengthHigh >> (24 - 8 * i));
        context.block[60 + i] = static_cast<std::uint8_t>(context.lengthLow >> (24 - 8 * i));
    }
    VsSha1ProcessBlock(context);
}

}  // namespace

VsSha1Status VsSha1Reset(VsSha1Context* context) {
    if (context == nullptr) return VsSha1Status::NullOrTooLong;
    *context = VsSha1Context{};
    context->state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    return VsSha1Status::Success;
}

VsSha1Status VsSha1Input(VsSha1Context* context, const std::uint8_t* data, std::size_t length) {
    if (length == 0) return VsSha1Status::Success;
    if (context == nullptr || data == nullptr) return VsSha1Status::NullOrTooLong;
    if (context->computed) {
        context->corrupted = VsSha1Status::StateError;
        return VsSha1Status::StateError;
    }
    if (context->corrupted != VsSha1Status::Success) return context->corrupted;
    for (std::size_t i = 0; i < length; ++i) {
        context->block[context->index++] = data[i];
        context->lengthLow += 8;
        if (context->lengthLow == 0) {
            ++context->lengthHigh;
            if (context->lengthHigh == 0) {
                context->corrupted = VsSha1Status::NullOrTooLong;
                return context->corrupted;
            }
        }
        if (context->index == 64) VsSha1ProcessBlock(*context);
    }
    return VsSha1Status::Success;
}

VsSha1Status VsSha1Result(VsSha1Context* context, Sha1Digest* digest) {
    if (context == nullptr || digest == nullptr) return VsSha1Status::NullOrTooLong;
    if (context->corrupted != VsSha1Status::Success) return context->corrupted;
    if (!context->computed) {
        VsSha1PadMessage(*context);
        context->block.fill(0);
        context->lengthLow = 0;
        context->lengthHigh = 0;
        context->computed = true;
    }
    for (std::size_t i = 0; i < 20; ++i)
        (*digest)[i] = static_cast<std::uint8_t>(context->state[i / 4] >> (24 - 8 * (i % 4)));
    return VsSha1Status::Success;
}

Sha1Digest VsSha1(std::span<const std::uint8_t> data) {
    VsSha1Context context;
    VsSha1Reset(&context);
    VsSha1Input(&context, data.data(), data.size());
    Sha1Digest digest{};
    VsSha1Result(&context, &digest);
    return digest;
}

}  // namespace ringwell
