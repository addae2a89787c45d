#include "media/audio/voice_message.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/system/vs_file_utils.h"
#include "core/text/ascii.h"
#include "media/audio/tone_tables.h"

namespace ringwell {

namespace {
constexpr std::size_t kBlockBytes = kAudioBlockSamples * sizeof(std::int16_t);
}

VoiceMessage::VoiceMessage(const VoiceMessageRecord& record)
    : id_(record.id),
      type_(record.values[0]),
      weight_(record.values[1]),
      remaining_{record.values[2], record.values[3], record.values[4]},
      path_(record.path) {}

VoiceMessage::Samples VoiceMessage::ReadFile(std::string_view path) {
    std::string bytes;
    if (!VsReadWholeFile(path, bytes)) return nullptr;
    const std::size_t usable = bytes.size() / kBlockBytes * kBlockBytes;
    if (usable == 0) return nullptr;
    auto samples = std::make_shared<std::vector<std::int16_t>>(usable / sizeof(std::int16_t));
    // The file holds the samples as they lie in memory on the machines it is made for, little-endian.
    for (std::size_t i = 0; i < samples->size(); ++i) {
        const auto low = static_cast<std::uint8_t>(bytes[2 * i]);
        const auto high = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        (*samples)[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    }
    return samples;
}

bool VoiceMessage::Load() {
    if (!IsLoaded()) SetSamples(ReadFile(path_.view()));
    return IsLoaded();
}

bool VoiceMessage::ReadBlock(std::size_t& position, std::span<std::int16_t> out) const {
    return ReadMessageBlock(samples_, position, out);
}

bool ReadMessageBlock(const VoiceMessage::Samples& samples, std::size_t& position,
                      std::span<std::int16_t> out) {
    const std::size_t blocks = samples ? samples->size() / kAudioBlockSamples : 0;
    if (blocks == 0) {
        std::fill(out.begin(), out.end(), std::int16_t{0});
        return false;
    }
    if (position >= blocks) position = 0;
    const auto block = std::span(*samples).subspan(position * kAudioBlockSamples, kAudioBlockSamples);
    std::copy_n(block.begin(), std::min(block.size(), out.size()), out.begin());
    ++position;
    if (position < blocks) return false;
    position = 0;
    return true;
}

std::optional<Guid> ParseMessageId(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c == '{' || c == '}' || c == '-') continue;
        if (!IsHexDigitAscii(c)) return std::nullopt;
        digits += c;
    }
    if (digits.size() != 32) return std::nullopt;
    const std::string braced = "{" + digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" +
                               digits.substr(12, 4) + "-" + digits.substr(16, 4) + "-" + digits.substr(20) +
                               "}";
    return ParseGuid(braced);
}

}  // namespace ringwell
