// A stored voice message, an announcement or a ring tone that the voice-message client downloaded: its
// record, and once loaded its samples, read in 100 ms blocks. The samples are shared and never change, so
// what plays goes on to its end when the record is replaced or unloaded meanwhile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "components/audio_manager_interface.h"
#include "core/text/guid.h"
#include "core/text/vs_string.h"

namespace ringwell {

// When a message is played: when dialling starts, now and then during a call, or at connect.
enum class MessageKind : std::uint32_t { AtStart = 0, Periodic = 1, AtConnect = 2 };

class VoiceMessage {
  public:
    // A message of this type is never drawn at random; it is only played when named, as a ring tone.
    static constexpr std::uint32_t kNeverDrawn = 2;

    VoiceMessage() = default;
    // The record's values are, in order: type, weight, and the remaining plays of each kind.
    explicit VoiceMessage(const VoiceMessageRecord& record);

    using Samples = std::shared_ptr<const std::vector<std::int16_t>>;

    // Reads a sound file whole; only whole blocks count, and a file without one gives nothing. It waits
    // for the disk, so the audio manager runs it on a worker.
    [[nodiscard]] static Samples ReadFile(std::string_view path);
    // Loads the samples that ReadFile gave; nothing leaves the message unloaded.
    void SetSamples(Samples samples) { samples_ = std::move(samples); }
    // ReadFile and SetSamples at once, for callers that may wait.
    bool Load();
    void Unload() { samples_.reset(); }
    [[nodiscard]] bool IsLoaded() const { return samples_ != nullptr; }
    [[nodiscard]] const Samples& samples() const { return samples_; }

    // Copies the block at `position` into `out` and moves on; after the last block the position returns
    // to 0 and the result is true. An unloaded message reads as silence and never ends.
    bool ReadBlock(std::size_t& position, std::span<std::int16_t> out) const;

    [[nodiscard]] const Guid& id() const { return id_; }
    [[nodiscard]] std::uint32_t type() const { return type_; }
    [[nodiscard]] std::uint32_t weight() const { return weight_; }
    [[nodiscard]] std::uint32_t remaining(MessageKind kind) const {
        return remaining_[static_cast<std::size_t>(kind)];
    }
    [[nodiscard]] std::size_t sampleCount() const { return samples_ ? samples_->size() : 0; }
    [[nodiscard]] const CVsString& path() const { return path_; }

  private:
    Guid id_;
    std::uint32_t type_ = 0;
    std::uint32_t weight_ = 0;
    std::array<std::uint32_t, 3> remaining_{};
    CVsString path_;
    Samples samples_;
};

// The block of the samples at `position`, as VoiceMessage::ReadBlock reads it; no samples read as silence
// that never ends.
bool ReadMessageBlock(const VoiceMessage::Samples& samples, std::size_t& position,
                      std::span<std::int16_t> out);

// A message id from its text, with or without braces and dashes; nothing when it is not 32 hex digits.
[[nodiscard]] std::optional<Guid> ParseMessageId(std::string_view text);

}  // namespace ringwell
