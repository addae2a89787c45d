// The audio manager: the component on the audio and codec thread that owns the sound devices during calls.
// It captures the microphone, suppresses echo and silence and hands each 100 ms frame to the codec
// manager; it queues each line's decoded audio and plays it out near an ideal fill; and it plays the
// call-progress tones, DTMF digits, ring tone and announcements, and reports the audio levels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "codecs/voice/voice_activity_detector.h"
#include "components/audio_manager_interface.h"
#include "components/codec_manager_interface.h"
#include "components/proxies/audio_manager_proxy.h"
#include "components/sip_manager_interface.h"
#include "components/thread_component.h"
#include "components/ui_manager_interface.h"
#include "core/thread/thread_loop.h"
#include "core/thread/timer_queue.h"
#include "core/time/tick.h"
#include "media/audio/audio_device.h"
#include "media/audio/audio_line.h"
#include "media/audio/audio_meters.h"
#include "media/audio/audio_settings.h"
#include "media/audio/audio_worker.h"
#include "media/audio/echo_suppressor.h"
#include "media/audio/voice_message.h"
#include "platform/wave_devices.h"

namespace ringwell {

// What the manager works with. Every member left empty takes the program's own: the system tick, the
// settings store, the ALSA devices, the Hushwell suppressor, random numbers drawn from a generator seeded
// once from the system's random source, the process's timer queue, and a worker thread of the manager's
// own for what may wait on the outside world, whose answers come back to the audio thread as queued calls.
struct AudioManagerHost {
    const TickClock* clock = nullptr;
    AudioSettings* settings = nullptr;
    platform::WaveDevices* devices = nullptr;
    std::function<std::unique_ptr<EchoSuppressor>()> newEchoSuppressor;
    std::function<std::uint32_t()> random;
    CVsTimerQueue* timers = nullptr;
    // Runs a job away from the audio thread, and later on the audio thread what it gave back.
    std::function<void(AudioWorker::Job)> runAside;
};

class CAudioManager final : public CVsThreadComponent, public IAudioManager {
  public:
    static constexpr std::uint64_t kTickMs = 100;
    // The tick is moved to fall this long after the microphone's next block is whole, when it would
    // otherwise come more than kTickDriftMs later than that, and at most once in kTickMoveIntervalMs.
    // Recording arrives in pieces of half a block, so a block is whole once its second half has come,
    // and the wait to the next block is reckoned from the last piece that came.
    static constexpr std::uint64_t kTickAfterBlockMs = 25;
    static constexpr std::uint64_t kTickDriftMs = 20;
    static constexpr std::uint64_t kTickMoveIntervalMs = 1000;
    static constexpr std::uint64_t kOpenRetryMs = 4000;
    static constexpr std::int32_t kMostPanicFillMs = 1000;
    static constexpr std::int32_t kPanicStepMs = 50;
    // Far-end audio queued beyond this is thrown away whole: the line has fallen too far behind.
    static constexpr std::uint32_t kMostQueuedSamples = 4000;
    static constexpr std::uint32_t kDigitDiscardSamples = 16000;
    static constexpr std::uint32_t kDigitMuteSamples = 14400;
    static constexpr int kHoldSamples = 960;

    explicit CAudioManager(AudioManagerHost host = {});

    // Phase 1 finds the other managers; phase 2 reads the settings and starts the tick.
    std::int32_t OnStart(std::uint32_t phase) override;
    std::int32_t OnStop(std::uint32_t phase) override;
    std::int32_t Notify(std::uint32_t id, std::uint32_t reason) override;

    // --- The manager's own operations; the audio and codec thread only. ---

    // The managers it talks to; phase 1 binds those published at the work dispatcher.
    void BindTargets(ISipManager* sip, ICodecManager* codec, IUiManager* ui);
    void LoadSettings();
    // The work of the 100 ms tick.
    void Tick();
    // The tick runs while a line or a sound test needs the device, or the device is open: an idle phone
    // doesn't wake for it.
    void UpdateTick();
    // The microphone is read on the tick, so a block waits from its end to the next tick before it goes
    // out: the tick is moved to just after a block's end, and what the far end hears is that much sooner.
    void AlignTickToCapture();
    // The work of stopping: the panic fill is kept for the next start, the devices close, the targets go.
    void Stop();

    [[nodiscard]] IAudioManager& Proxy() { return proxy_; }
    [[nodiscard]] bool IsPhoneDeviceOpen() const { return phone_.IsOpen(); }
    [[nodiscard]] bool IsPhoneDeviceOpening() const { return phoneOpening_; }
    [[nodiscard]] bool IsRingDeviceOpen() const { return ring_.IsOpen(); }
    [[nodiscard]] std::int32_t PanicFill() const { return phone_.panicFill; }
    [[nodiscard]] std::uint32_t LastDeviceStatus() const { return lastDeviceStatus_; }
    [[nodiscard]] LineId CurrentLine() const { return current_; }
    [[nodiscard]] std::optional<std::uint32_t> QueuedSamples(LineId line) const;
    [[nodiscard]] std::uint32_t TestMode() const { return testActive_ ? testMode_ : kAudioTestStop; }

    // --- IAudioManager ---

    void AddLine(LineId line) override;
    void RemoveLine(LineId line) override;
    void SetCurrentLine(LineId line) override;
    void SetLineState(LineId line, CallState state) override;
    void PlayDigit(LineId line, std::uint32_t digit, bool muteMicrophone) override;
    void SendDigit(LineId line, std::uint32_t digit) override;
    void PlayFrame(LineId line, SampleBlock samples) override;
    void SetMute(bool muted) override;
    void SetTalkKey(bool pressed) override;
    void SetSpeakerVolume(std::uint32_t percent) override;
    void SetMicrophoneVolume(std::uint32_t percent) override;
    void SetSilenceDetectionLevel(std::uint32_t level) override;
    void SetConference(bool on) override;
    void SetLineInConference(LineId line, bool member) override;
    void SetDetectorMode(LineId line, bool hold) override;
    void ReloadSettings() override;
    void StartAudioTest(std::uint32_t mode) override;
    void SetAnnouncementSchedule(std::uint32_t oneInAtStart, std::uint32_t oneInAtConnect,
                                 std::uint32_t firstAfterSeconds, std::uint32_t everySeconds) override;
    void AddMessage(const VoiceMessageRecord& record) override;
    void SetLineAnnouncement(LineId line, std::uint32_t kind) override;

  private:
    static constexpr std::uint32_t kCalibrationSkipFrames = 12;
    static constexpr std::uint32_t kCalibrationFrames = 50;

    // Mixes the other block into this one.
    static void MixInto(std::span<std::int16_t> block, std::span<const std::int16_t> other);
    using Block = std::array<std::int16_t, kAudioBlockSamples>;

    ~CAudioManager() override = default;

    [[nodiscard]] std::uint64_t Now() const { return clock_.Now(); }
    [[nodiscard]] std::uint32_t Random() const;
    // Those of the audio thread's own loop, found at their first use there: the tick wakes that thread
    // alone.
    CVsTimerQueue& Timers() {
        if (!timers_)
            timers_ = host_.timers ? ComponentPtr<CVsTimerQueue>(host_.timers) : VsGetThreadTimers();
        return *timers_;
    }
    [[nodiscard]] CVoiceActivityDetector NewDetector(std::int32_t level) const;

    AudioLine* FindLine(LineId line);
    [[nodiscard]] const AudioLine* FindLine(LineId line) const;
    [[nodiscard]] bool InConferenceMode() const;
    [[nodiscard]] bool AnyLineRinging() const;

    // Work that may wait on the outside world, run away from the audio thread (see the host).
    void RunAside(AudioWorker::Job job);

    // Devices. Opening runs aside; the devices it opened come back to be taken over.
    void OpenAside(AudioDevice& device, std::function<void(OpenedDevices)> then);
    void OpenPhoneDevice();
    void OnPhoneDeviceOpened(OpenedDevices opened);
    void OnRingDeviceOpened(OpenedDevices opened);
    void ClosePhoneDevice();
    void RingCheck();
    void IdleCheck();
    [[nodiscard]] bool DeviceNeeded() const { return !lines_.empty() || testActive_; }

    // Playout.
    void Play(AudioDevice& device, bool forceShorten);
    bool ProduceBlock(AudioDevice& device, bool fillAllowed, bool belowConferenceFill,
                      std::optional<std::size_t>& rememberedReady, Block& block);
    bool NextLineBlock(bool fillAllowed, Block& block);
    bool NextConferenceBlock(bool fillAllowed, bool belowConferenceFill,
                             std::optional<std::size_t>& rememberedReady, Block& block);
    enum class BlockWritten { Whole, Cut, Failed };
    // Cut: the device took only part of the block, as it is fuller than it said.
    BlockWritten WriteBlock(AudioDevice& device, Block& block);

    // Tones.
    void ToneForState(CallState state, Block& block);
    void ToneForOtherStates(Block& block);
    void RingToneOrRingBack(AudioDevice& device, std::span<std::int16_t> block);
    void MixCallWaiting(Block& block);
    void TestBlock(Block& block);
    void AdvanceAudioTest();
    void StopAudioTest();

    // Capture.
    void CapturePass();
    void OnCapturedFrame(std::span<std::int16_t> frame);
    void SendFrame(AudioLine& line, std::span<const std::int16_t> frame);
    void HoldBack(AudioLine& line);
    void Calibrate(std::uint32_t level);

    // Messages and announcements.
    enum class AnnouncementSide { Speaker, Send };
    VoiceMessage* FindMessage(const Guid& id);
    VoiceMessage* ChooseMessage(MessageKind kind);
    bool StartAnnouncement(AudioLine& line, MessageKind kind);
    // The line's announcement block for one side; false when that side has none to play (none chosen, its
    // file still being read, or this side at its end already).
    bool NextAnnouncementBlock(AudioLine& line, AnnouncementSide side, std::span<std::int16_t> out);
    void FinishAnnouncement(AudioLine& line);
    // Reads the message's file aside; the answer loads the message and starts what waits for it.
    void ReadMessage(const VoiceMessage& message);
    void OnMessageRead(const Guid& id, const CVsString& path, const VoiceMessage::Samples& samples);
    void LoadRingTone();
    void RunAnnouncementSchedule();

    AudioManagerHost host_;
    ComponentPtr<CVsTimerQueue> timers_;
    std::unique_ptr<AudioSettings> ownSettings_;
    std::unique_ptr<platform::WaveDevices> ownDevices_;
    const TickClock& clock_;
    AudioSettings& settings_;
    platform::WaveDevices& devices_;
    AudioManagerProxy proxy_;
    // The speaker meter draws once a frame and the comfort noise once a block: one seed from the system's
    // source serves them all, so no draw costs a system call.
    mutable std::mt19937 randomNumbers_;

    ComponentPtr<ISipManager> sip_;
    ComponentPtr<ICodecManager> codec_;
    ComponentPtr<IUiManager> ui_;
    std::uint32_t timer_ = 0;
    bool ticking_ = false;     // the start-up has reached the phase that allows the tick
    bool tickMoving_ = false;  // timer_ is the one-shot that moves the tick; the period starts from it
    std::uint64_t lastTickMove_ = 0;
    bool stopping_ = false;

    std::unique_ptr<AudioWorker> worker_;
    AudioDevice phone_;
    AudioDevice ring_;
    bool phoneOpening_ = false;
    bool ringOpening_ = false;
    std::uint64_t lastOpenAttempt_ = 0;
    std::uint64_t lastRingOpenAttempt_ = 0;
    std::uint32_t lastDeviceStatus_ = 6;  // nothing opened yet

    std::vector<std::unique_ptr<AudioLine>> lines_;
    LineId current_;
    std::optional<CVoiceActivityDetector> microphoneDetector_;
    AudioMeters meters_;

    bool muted_ = false;
    bool talkKey_ = false;
    bool conference_ = false;
    std::uint32_t speakerVolume_ = 100;
    std::uint32_t microphoneVolume_ = 100;

    // Settings, in milliseconds where they are times.
    bool pushToTalk_ = false;
    bool pushToTalkSilencesSpeaker_ = false;
    bool useConcealment_ = false;
    std::int32_t silenceThresholdMs_ = 500;
    bool transmitSilence_ = false;
    std::int32_t shortenAfterMs_ = 20000;
    std::int32_t increaseBelowMs_ = 30;
    std::int32_t conferenceFillMs_ = 180;
    std::int32_t idealFillMs_ = 210;
    std::int32_t delayStopMs_ = 0;
    std::int32_t dtmfToneLength_ = 800;

    // Messages, announcements and the ring tone.
    std::vector<VoiceMessage> messages_;
    std::vector<Guid> reading_;  // messages whose files are being read
    std::optional<Guid> ringTone_;
    VoiceMessage::Samples ringToneSamples_;  // none while its file is being read
    std::uint32_t oneInAtStart_ = 0;
    std::uint32_t oneInAtConnect_ = 0;
    std::uint32_t firstAfterSeconds_ = 0;
    std::uint32_t everySeconds_ = 0;
    std::uint64_t lastPeriodicAt_ = 0;
    std::uint64_t lastScheduleCheck_ = 0;

    // The audio test of the set-up dialogs.
    bool testActive_ = false;
    std::uint32_t testMode_ = 0;
    bool recording_ = false;
    bool stopTestPending_ = false;
    std::uint64_t testPhaseStart_ = 0;
    std::vector<std::vector<std::int16_t>> loopback_;
    std::size_t loopbackPosition_ = 0;
    std::uint32_t calibrationSkip_ = 0;
    std::uint32_t calibrationMeasure_ = 0;
    std::uint32_t calibrationPeak_ = 0;
};

}  // namespace ringwell
