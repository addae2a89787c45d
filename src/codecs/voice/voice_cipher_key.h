// The keyed payload cipher of the voice packets: a schedule made from a pass phrase, run in 64-bit cipher
// feedback from a zero register for every packet or frame run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>

#include "codecs/voice/blowfish.h"
#include "codecs/voice/voice_cipher.h"

namespace ringwell {

// The running state of one en- or decryption: the feedback register and the position within it.
struct VoiceCipherFeedback {
    std::array<std::uint8_t, 8> reg{};
    int position = 0;
};

enum class VoiceCipherDirection { Decrypt = 0, Encrypt = 1 };

class VoiceCipherKey final : public VoicePayloadCipher {
  public:
    explicit VoiceCipherKey(const BlowfishSchedule& schedule) : schedule_(schedule) {}
    ~VoiceCipherKey() override;  // wipes the schedule: it is as good as the pass phrase
    VoiceCipherKey(const VoiceCipherKey&) = delete;
    VoiceCipherKey& operator=(const VoiceCipherKey&) = delete;

    void Encrypt(std::span<std::uint8_t> bytes) const override;
    void Decrypt(std::span<std::uint8_t> bytes) const override;

    [[nodiscard]] const BlowfishSchedule& Schedule() const { return schedule_; }

  private:
    BlowfishSchedule schedule_;
};

// Cipher feedback over length bytes from input to output (which may be the same buffer); the feedback state
// carries on, so a long message may be processed in pieces.
void VoiceCipherCfb64(std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                      const VoiceCipherKey& key, VoiceCipherFeedback& feedback,
                      VoiceCipherDirection direction);

// Why no key was made. A caller that asked for a key and got this must not fall back to sending in plain.
enum class VoiceKeyingError { NoPassphrase, OutOfMemory };

using VoiceKeyingResult = std::variant<std::unique_ptr<VoiceCipherKey>, VoiceKeyingError>;

// The key of a pass phrase: its MD5 digest keys the schedule. A null pass phrase is an error, not "no key".
[[nodiscard]] VoiceKeyingResult VoiceCodecSetPassphrase(const char* passphrase);

// Releases a key made by VoiceCodecSetPassphrase.
void VoiceCipherKeyFree(std::unique_ptr<VoiceCipherKey> key);

}  // namespace ringwell
