// SHA-1 message digest (FIPS 180-1, in the form of RFC 3174) over a context record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ringwell {

using Sha1Digest = std::array<std::uint8_t, 20>;

enum class VsSha1Status : int {
    Success = 0,
    NullOrTooLong = 1,  // a null argument, or a message longer than 2^64 bits
    StateError = 3,     // input after the digest was finished
};

struct VsSha1Context {
    std::array<std::uint32_t, 5> state{};
    std::uint32_t lengthLow = 0;  // message length in bits
    std::uint32_t lengthHigh = 0;
    std::uint32_t index = 0;  // into the block, 0-63
    std::array<std::uint8_t, 64> block{};
    bool computed = false;
    VsSha1Status corrupted = VsSha1Status::Success;
};

VsSha1Status VsSha1Reset(VsSha1Context* context);
VsSha1Status VsSha1Input(VsSha1Context* context, const std::uint8_t* data, std::size_t length);
VsSha1Status VsSha1Result(VsSha1Context* context, Sha1Digest* digest);

// The digest of one whole block of bytes.
Sha1Digest VsSha1(std::span<const std::uint8_t> data);

}  // namespace ringwell
