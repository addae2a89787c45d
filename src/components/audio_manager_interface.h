// What the other managers ask of the audio manager: the lines whose audio it carries, received speech,
// digits and tones, and the user's audio settings. Every operation runs on the audio and codec thread.
#pragma once

#include <array>
#include <cstdint>

#include "components/call_state.h"
#include "components/line_id.h"
#include "components/sample_block.h"
#include "core/text/guid.h"
#include "core/text/vs_string.h"
#include "core/thread/component.h"

namespace ringwell {

// A stored voice message: announcements and ring tones that the voice-message client downloads. The
// audio manager gives the five values their meaning (type, weight and remaining plays of each kind).
struct VoiceMessageRecord {
    Guid id;
    std::array<std::uint32_t, 5> values{};
    CVsString path;
};

// The sound tests of the audio set-up, by the mode that StartAudioTest takes.
enum AudioTestMode : std::uint32_t {
    kAudioTestStop = 0,
    kAudioTestComfortNoise = 1,  // the test runs, with comfort noise
    kAudioTestBusy = 2,          // the busy cadence
    kAudioTestLoopback = 3,      // phases of 5 s recording, then playing back
    kAudioTestCalibrated = 4,    // the microphone's calibration has measured; comfort noise
    kAudioTestCalibration = 5,   // the microphone's calibration
    kAudioTestRingTone = 6,      // the ring-tone message
};

class IAudioManager : public virtual IVsUnknown {
  public:
    // {234CE479-E520-45fd-9A5A-911AF12D2C7D}
    static constexpr Guid kIid =
        Guid::FromFields(0x234CE479, 0xE520, 0x45FD, {0x9A, 0x5A, 0x91, 0x1A, 0xF1, 0x2D, 0x2C, 0x7D});

    virtual void AddLine(LineId line) = 0;
    virtual void RemoveLine(LineId line) = 0;
    // LineId::None() leaves no line current.
    virtual void SetCurrentLine(LineId line) = 0;
    virtual void SetLineState(LineId line, CallState state) = 0;
    // A digit is its DTMF event code (0 to 9, 10 star, 11 hash), played to the speaker.
    virtual void PlayDigit(LineId line, std::uint32_t digit, bool muteMicrophone) = 0;
    // The digit's tone replaces the captured microphone audio.
    virtual void SendDigit(LineId line, std::uint32_t digit) = 0;
    // Decoded far-end speech of the line; a gap asks for concealment.
    virtual void PlayFrame(LineId line, SampleBlock samples) = 0;
    virtual void SetMute(bool muted) = 0;
    virtual void SetTalkKey(bool pressed) = 0;
    virtual void SetSpeakerVolume(std::uint32_t percent) = 0;
    virtual void SetMicrophoneVolume(std::uint32_t percent) = 0;
    virtual void SetSilenceDetectionLevel(std::uint32_t level) = 0;
    virtual void SetConference(bool on) = 0;
    virtual void SetLineInConference(LineId line, bool member) = 0;
    virtual void SetDetectorMode(LineId line, bool hold) = 0;
    virtual void ReloadSettings() = 0;
    // The sound tests of the audio set-up, one of the AudioTestMode values; kAudioTestStop stops the test.
    virtual void StartAudioTest(std::uint32_t mode) = 0;
    virtual void SetAnnouncementSchedule(std::uint32_t oneInAtStart, std::uint32_t oneInAtConnect,
                                         std::uint32_t firstAfterSeconds, std::uint32_t everySeconds) = 0;
    // Adds the message, or replaces the one with the same id.
    virtual void AddMessage(const VoiceMessageRecord& message) = 0;
    virtual void SetLineAnnouncement(LineId line, std::uint32_t kind) = 0;

    // The RTP side's reports on a line's media: the encryption engagement state (0 neither party, 1 the
    // remote party engaged, 2 the remote party disengaged, 3 both), and that the media path changed (the
    // far end's port moved, or the engagement did). An audio manager with no use for them keeps the
    // defaults, which do nothing.
    virtual void SetLineEngagement(LineId line, std::uint32_t state) {
        (void)line;
        (void)state;
    }
    virtual void OnLineMediaChanged(LineId line) { (void)line; }

  protected:
    ~IAudioManager() override = default;
};

}  // namespace ringwell
