// MD5 message digest (RFC 1321) over a context record, for callers that feed bytes piecewise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ringwell {

using Md5Digest = std::array<std::uint8_t, 16>;

struct VsMd5Context {
    std::array<std::uint32_t, 4> state{};
    std::array<std::uint8_t, 64> buffer{};
    std::uint32_t buffered = 0;  // bytes waiting in the buffer, 0-63
    std::uint64_t count = 0;     // every byte ever taken
};

void VsMd5Init(VsMd5Context& context);
void VsMd5Update(VsMd5Context& context, std::span<const std::uint8_t> data);
void VsMd5Final(Md5Digest& digest, VsMd5Context& context);

// The digest of one whole block of bytes.
Md5Digest VsMd5(std::span<const std::uint8_t> data);

}  // namespace ringwell
