// Keyed digests (HMAC of RFC 2104) over SHA-1 and MD5.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/md5.h"
#include "net/sha1.h"

namespace ringwell {

// The output is zeroed first and stays zero when the data or the key is null.
void VsHmacSha1(const std::uint8_t* data, std::size_t dataLength, const std::uint8_t* key,
                std::size_t keyLength, Sha1Digest* digest);
void VsHmacMd5(const std::uint8_t* data, std::size_t dataLength, const std::uint8_t* key,
               std::size_t keyLength, Md5Digest* digest);

}  // namespace ringwell
