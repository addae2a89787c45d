#include "codecs/voice/voice_cipher_key.h"

#include <cstring>
#include <new>
#include <string_view>

#include "net/md5.h"

namespace ringwell {

void VoiceCipherCfb64(std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                      const VoiceCipherKey& key, VoiceCipherFeedback& feedback,
                      VoiceCipherDirection direction) {
    const std::size_t length = std::min(input.size(), output.size());
    auto& reg = feedback.reg;
    for (std::size_t i = 0; i < length; ++i) {
        if (feedback.position == 0) {
            std::uint32_t l = (std::uint32_t{reg[0]} << 24) | (std::uint32_t{reg[1]} << 16) |
                              (std::uint32_t{reg[2]} << 8) | reg[3];
            std::uint32_t r = (std::uint32_t{reg[4]} << 24) | (std::uint32_t{reg[5]} << 16) |
                              (std::uint32_t{reg[6]} << 8) | reg[7];
            BlowfishEncryptBlock(key.Schedule(), l, r);
            for (int b = 0; b < 4; ++b) {
                reg[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(l >> (24 - 8 * b));
                reg[static_cast<std::size_t>(4 + b)] = static_cast<std::uint8_t>(r >> (24 - 8 * b));
            }
        }
        const auto at = static_cast<std::size_t>(feedback.position);
        const std::uint8_t in = input[i];
        const auto out = static_cast<std::uint8_t>(in ^ reg[at]);
        reg[at] = direction == VoiceCipherDirection::Encrypt ? out : in;
        output[i] = out;
        feedback.position = (feedback.position + 1) % 8;
    }
}

void VoiceCipherKey::Encrypt(std::span<std::uint8_t> bytes) const {
    VoiceCipherFeedback feedback;
    VoiceCipherCfb64(bytes, bytes, *this, feedback, VoiceCipherDirection::Encrypt);
}

void VoiceCipherKey::Decrypt(std::span<std::uint8_t> bytes) const {
    VoiceCipherFeedback feedback;
    VoiceCipherCfb64(bytes, bytes, *this, feedback, VoiceCipherDirection::Decrypt);
}

VoiceKeyingResult VoiceCodecSetPassphrase(const char* passphrase) {
    if (passphrase == nullptr) return VoiceKeyingError::NoPassphrase;
    const std::string_view text(passphrase);
    Md5Digest digest = VsMd5(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    try {
        auto key = std::make_unique<VoiceCipherKey>(BlowfishKeySchedule(digest));
        digest.fill(0);
        return key;
    } catch (const std::bad_alloc&) {
        digest.fill(0);
        return VoiceKeyingError::OutOfMemory;
    }
}

void VoiceCipherKeyFree(std::unique_ptr<VoiceCipherKey> key) { key.reset(); }

VoiceCipherKey::~VoiceCipherKey() {
    volatile std::uint32_t* words = schedule_.subkeys.data();
    for (std::size_t i = 0; i < schedule_.subkeys.size(); ++i) words[i] = 0;
    for (auto& box : schedule_.boxes) {
        words = box.data();
        for (std::size_t i = 0; i < box.size(); ++i) words[i] = 0;
    }
}

}  // namespace ringwell
