// The proxy through which other threads call the audio manager: each call is queued to the audio and
// codec thread.
#pragma once

#include "components/audio_manager_interface.h"
#include "components/thread_proxy.h"

namespace ringwell {

class AudioManagerProxy final : public ThreadProxy<IAudioManager> {
  public:
    using ThreadProxy::ThreadProxy;

    void AddLine(LineId line) override { Post(&IAudioManager::AddLine, line); }
    void RemoveLine(LineId line) override { Post(&IAudioManager::RemoveLine, line); }
    void SetCurrentLine(LineId line) override { Post(&IAudioManager::SetCurrentLine, line); }
    void SetLineState(LineId line, CallState state) override {
        Post(&IAudioManager::SetLineState, line, state);
    }
    void PlayDigit(LineId line, std::uint32_t digit, bool muteMicrophone) override {
        Post(&IAudioManager::PlayDigit, line, digit, muteMicrophone);
    }
    void SendDigit(LineId line, std::uint32_t digit) override {
        Post(&IAudioManager::SendDigit, line, digit);
    }
    void PlayFrame(LineId line, SampleBlock samples) override {
        Post(&IAudioManager::PlayFrame, line, std::move(samples));
    }
    void SetMute(bool muted) override { Post(&IAudioManager::SetMute, muted); }
    void SetTalkKey(bool pressed) override { Post(&IAudioManager::SetTalkKey, pressed); }
    void SetSpeakerVolume(std::uint32_t percent) override { Post(&IAudioManager::SetSpeakerVolume, percent); }
    void SetMicrophoneVolume(std::uint32_t percent) override {
        Post(&IAudioManager::SetMicrophoneVolume, percent);
    }
    void SetSilenceDetectionLevel(std::uint32_t level) override {
        Post(&IAudioManager::SetSilenceDetectionLevel, level);
    }
    void SetConference(bool on) override { Post(&IAudioManager::SetConference, on); }
    void SetLineInConference(LineId line, bool member) override {
        Post(&IAudioManager::SetLineInConference, line, member);
    }
    void SetDetectorMode(LineId line, bool hold) override {
        Post(&IAudioManager::SetDetectorMode, line, hold);
    }
    void ReloadSettings() override { Post(&IAudioManager::ReloadSettings); }
    void StartAudioTest(std::uint32_t mode) override { Post(&IAudioManager::StartAudioTest, mode); }
    void SetAnnouncementSchedule(std::uint32_t oneInAtStart, std::uint32_t oneInAtConnect,
                                 std::uint32_t firstAfterSeconds, std::uint32_t everySeconds) override {
        Post(&IAudioManager::SetAnnouncementSchedule, oneInAtStart, oneInAtConnect, firstAfterSeconds,
             everySeconds);
    }
    void AddMessage(const VoiceMessageRecord& message) override { Post(&IAudioManager::AddMessage, message); }
    void SetLineAnnouncement(LineId line, std::uint32_t kind) override {
        Post(&IAudioManager::SetLineAnnouncement, line, kind);
    }
    void SetLineEngagement(LineId line, std::uint32_t state) override {
        Post(&IAudioManager::SetLineEngagement, line, state);
    }
    void OnLineMediaChanged(LineId line) override { Post(&IAudioManager::OnLineMediaChanged, line); }
};

}  // namespace ringwell
