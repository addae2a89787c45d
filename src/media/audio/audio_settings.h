// The settings that the audio manager reads and the one it writes back, behind a small interface so that
// its rules can be tried with settings of a test's own.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/text/vs_string.h"

namespace ringwell {

class AudioSettings {
  public:
    virtual ~AudioSettings() = default;

    // Numbers are stored as 32 bits; the audio settings read them signed, since device ids use -1 and -2.
    [[nodiscard]] virtual std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const = 0;
    [[nodiscard]] virtual CVsString GetText(std::string_view key, std::string_view defaultValue) const = 0;
    // Overrides the setting for this run of the phone only.
    virtual void SetTemporary(std::string_view key, std::int32_t value) = 0;
    // Undoes a temporary override.
    virtual void Restore(std::string_view key) = 0;
};

// The settings of the program's store.
class StoreAudioSettings final : public AudioSettings {
  public:
    [[nodiscard]] std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const override;
    [[nodiscard]] CVsString GetText(std::string_view key, std::string_view defaultValue) const override;
    void SetTemporary(std::string_view key, std::int32_t value) override;
    void Restore(std::string_view key) override;
};

}  // namespace ringwell
