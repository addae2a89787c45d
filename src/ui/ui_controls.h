// The window's controls that the phone keeps between calls: the toggles, the talk key of push-to-talk,
// the level sliders and the audio meters. Each control tells the SIP manager as it changes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "ui/ui_context.h"

namespace ringwell {

// What the window's buttons and keys toggle; each is also a setting, so that it holds across starts.
// LettersToDigits: letters typed into the dial field become the digits of their dial pad keys.
enum class UiToggle : std::size_t { Mute, DoNotDisturb, AutoAnswer, AutoConference, LettersToDigits };
inline constexpr std::size_t kUiToggleCount = 5;

class CUiControls {
  public:
    // F12, the talk key when the settings name none that the window knows.
    static constexpr std::uint32_t kDefaultTalkKey = 0x7B;

    explicit CUiControls(UiContext& context) : context_(context) {}

    // Reads the toggles, the levels and the talk key; SaveLevels keeps the levels for the next start.
    void LoadSettings();
    void SaveLevels() const;
    // The window's sliders report their levels as they are made; a phone without them tells the SIP
    // manager the stored levels itself.
    void SendLevels() const;

    void SetToggle(UiToggle toggle, bool on);
    [[nodiscard]] bool GetToggle(UiToggle toggle) const { return toggles_[static_cast<std::size_t>(toggle)]; }
    // Push-to-talk: the virtual-key code of the talk key, or nothing while the microphone sends freely.
    [[nodiscard]] std::optional<std::uint32_t> GetTalkKey() const;
    // The talk key went down or up; the microphone sends only while it is held.
    void SetTalkKeyHeld(bool held);
    [[nodiscard]] bool IsTalkKeyHeld() const { return talkKeyHeld_; }
    // The level sliders' values, 1 to 200.
    void SetMicrophoneLevel(std::uint32_t level);
    void SetSpeakerLevel(std::uint32_t level);
    [[nodiscard]] std::uint32_t GetMicrophoneLevel() const { return microphoneLevel_; }
    [[nodiscard]] std::uint32_t GetSpeakerLevel() const { return speakerLevel_; }
    // The audio manager's levels for the meters.
    void ShowMeters(std::uint32_t speakerLevel, std::uint32_t microphoneLevel);
    [[nodiscard]] std::uint32_t GetSpeakerMeter() const { return speakerMeter_; }
    [[nodiscard]] std::uint32_t GetMicrophoneMeter() const { return microphoneMeter_; }

  private:
    UiContext& context_;
    std::array<bool, kUiToggleCount> toggles_{};
    std::uint32_t microphoneLevel_ = 100;
    std::uint32_t speakerLevel_ = 100;
    std::uint32_t speakerMeter_ = 0;
    std::uint32_t microphoneMeter_ = 0;
    bool pushToTalk_ = false;
    bool talkKeyHeld_ = false;
    std::uint32_t talkKey_ = kDefaultTalkKey;
};

}  // namespace ringwell
