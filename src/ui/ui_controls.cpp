#include "ui/ui_controls.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/diagnostics/vs_trace.h"
#include "settings/settings_accessors.h"
#include "ui/virtual_key.h"

namespace ringwell {
namespace {

constexpr std::array<std::string_view, kUiToggleCount> kToggleKeys = {
    "",  // a call is never muted at start
    "settings:DNDEnabled",
    "settings:AutoAnswerEnabled",
    "settings:AutoConferenceEnabled",
    "settings:LettersToDigitMode",
};

std::uint32_t StoredLevel(std::string_view key) {
    return std::max<std::uint32_t>(1, std::min<std::uint32_t>(GetSettingInt(key, 100), 200));
}

}  // namespace

void CUiControls::LoadSettings() {
    microphoneLevel_ = StoredLevel("settings:MicrophoneLevel");
    speakerLevel_ = StoredLevel("settings:SpeakerLevel");
    for (std::size_t i = 0; i < kUiToggleCount; ++i)
        toggles_[i] = !kToggleKeys[i].empty() && GetSettingBool(kToggleKeys[i], false);
    pushToTalk_ = GetSettingBool("settings:PushToTalk", false);
    talkKey_ = GetSettingInt("settings:PushToTalkVirtualScanCode", kDefaultTalkKey);
    // With a key that no keyboard here sends, the microphone would never send at all.
    if (pushToTalk_ && !KeyOfVirtualKey(talkKey_)) {
        VsTrace("The push-to-talk key " + std::to_string(talkKey_) + " is not known; F12 is the talk key");
        talkKey_ = kDefaultTalkKey;
    }
    // Turned off while held, the key has nothing left to release: the audio manager forgets it as well.
    if (!pushToTalk_) talkKeyHeld_ = false;
}

void CUiControls::SaveLevels() const {
    SetSettingInt("settings:MicrophoneLevel", microphoneLevel_, false);
    SetSettingInt("settings:SpeakerLevel", speakerLevel_, false);
}

void CUiControls::SendLevels() const {
    if (!context_.sip) return;
    context_.sip->SetMicrophoneVolume(microphoneLevel_);
    context_.sip->SetSpeakerVolume(speakerLevel_);
}

void CUiControls::SetToggle(UiToggle toggle, bool on) {
    const auto index = static_cast<std::size_t>(toggle);
    toggles_[index] = on;
    if (!kToggleKeys[index].empty()) SetSettingBool(kToggleKeys[index], on, false);
    if (ISipManager* sip = context_.sip.get()) {
        switch (toggle) {
            case UiToggle::Mute:
                sip->SetMute(on);
                break;
            case UiToggle::DoNotDisturb:
                sip->SetDoNotDisturb(on);
                break;
            case UiToggle::AutoAnswer:
                sip->SetAutoAnswer(on);
                break;
            case UiToggle::AutoConference:
                sip->SetAutoConference(on);
                break;
            case UiToggle::LettersToDigits:
                // The window's own: the SIP manager dials what the field holds.
                break;
        }
    }
    context_.Refresh();
}

std::optional<std::uint32_t> CUiControls::GetTalkKey() const {
    if (!pushToTalk_) return std::nullopt;
    return talkKey_;
}

void CUiControls::SetTalkKeyHeld(bool held) {
    if (!pushToTalk_ || held == talkKeyHeld_) return;
    talkKeyHeld_ = held;
    if (context_.sip) context_.sip->SetTalkKey(held);
}

void CUiControls::SetMicrophoneLevel(std::uint32_t level) {
    microphoneLevel_ = level;
    if (context_.sip) context_.sip->SetMicrophoneVolume(level);
}

void CUiControls::SetSpeakerLevel(std::uint32_t level) {
    speakerLevel_ = level;
    if (context_.sip) context_.sip->SetSpeakerVolume(level);
}

void CUiControls::ShowMeters(std::uint32_t speakerLevel, std::uint32_t microphoneLevel) {
    if (speakerMeter_ == speakerLevel && microphoneMeter_ == microphoneLevel) return;
    speakerMeter_ = speakerLevel;
    microphoneMeter_ = microphoneLevel;
    context_.Refresh();
}

}  // namespace ringwell
