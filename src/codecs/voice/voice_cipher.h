// What the voice packet functions need of a payload cipher: a keyed transform applied in place, started
// afresh for every packet or frame run.
#pragma once

#include <cstdint>
#include <span>

namespace ringwell {

class VoicePayloadCipher {
  public:
    virtual ~VoicePayloadCipher() = default;
    virtual void Encrypt(std::span<std::uint8_t> bytes) const = 0;
    virtual void Decrypt(std::span<std::uint8_t> bytes) const = 0;
};

}  // namespace ringwell
