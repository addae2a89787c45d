// The audio manager's life cycle, its lines and its devices. What the speaker plays, what the microphone
// records and the stored announcements have files of their own.
#include "media/audio/audio_manager.h"

#include <algorithm>
#include <utility>

#include "components/manager_names.h"
#include "core/diagnostics/vs_trace.h"
#include "core/system/vs_random.h"
#include "core/thread/message_queue.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell {

namespace {

constexpr AudioDeviceKeys kPhoneKeys{
    "settings:SpeakerAudioDeviceID", "settings:SpeakerTemporyAudioDeviceIDOverride",
    "settings:MicrophoneAudioDeviceID", "settings:MicrophoneTemporyAudioDeviceIDOverride",
    platform::kDefaultWaveDevice};
constexpr AudioDeviceKeys kRingKeys{
    "settings:RingAudioDeviceID", "settings:RingTemporaryAudioDeviceIDOverride", "settings:RingAudioDeviceID",
    "settings:RingTemporaryAudioDeviceIDOverride", kNoSeparateDevice};

constexpr std::string_view kPanicFillKey = "settings:PlayPanicFillWhenBufferSamplesBelow";
constexpr std::int32_t kDefaultPanicFillMs = 180;
constexpr std::int32_t kDefaultDetectionLevel = 75;
constexpr std::uint64_t kScheduleCheckMs = 1000;

}  // namespace

CAudioManager::CAudioManager(AudioManagerHost host)
    : host_(std::move(host)),
      ownSettings_(host_.settings ? nullptr : std::make_unique<StoreAudioSettings>()),
      ownDevices_(host_.devices ? nullptr : platform::NewAlsaWaveDevices()),
      clock_(host_.clock ? *host_.clock : SystemTickClock()),
      settings_(host_.settings ? *host_.settings : *ownSettings_),
      devices_(host_.devices ? *host_.devices : *ownDevices_),
      proxy_(static_cast<IAudioManager&>(*this)),
      randomNumbers_(host_.random ? 0 : VsRandomRange(0xFFFFFFFF, 0)),
      phone_(devices_, kPhoneKeys, false,
             host_.newEchoSuppressor ? host_.newEchoSuppressor() : NewHushwellSuppressor(),
             [this] { return Random(); }),
      ring_(devices_, kRingKeys, true, nullptr, [this] { return Random(); }),
      meters_(clock_) {
    AddProxy<IAudioManager>(proxy_, *this, kAudioManagerName);
}

std::uint32_t CAudioManager::Random() const {
    return host_.random ? host_.random() : static_cast<std::uint32_t>(randomNumbers_());
}

// --- Life cycle ---

std::int32_t CAudioManager::OnStart(std::uint32_t phase) {
    if (phase == 1) {
        VsTrace("Audio manager thread starting...");
        CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
        BindTargets(dispatcher.FindNamedTargetAs<ISipManager>(kSipManagerName),
                    dispatcher.FindNamedTargetAs<ICodecManager>(kCodecManagerName),
                    dispatcher.FindNamedTargetAs<IUiManager>(kUiManagerName));
    } else if (phase == 2) {
        LoadSettings();
        ticking_ = true;
        UpdateTick();
    }
    return CVsThreadComponent::OnStart(phase);
}

std::int32_t CAudioManager::OnStop(std::uint32_t phase) {
    if (!stopping_) Stop();
    return CVsThreadComponent::OnStop(phase);
}

std::int32_t CAudioManager::Notify(std::uint32_t id, std::uint32_t reason) {
    if (reason != kTimerFired || id == 0 || id != timer_) return 0;
    if (tickMoving_) {
        tickMoving_ = false;
        timer_ = Timers().Add(&GetNotifyProxy(), kTickMs, true);
    }
    Tick();
    return 0;
}

void CAudioManager::BindTargets(ISipManager* sip, ICodecManager* codec, IUiManager* ui) {
    sip_ = ComponentPtr<ISipManager>(sip);
    codec_ = ComponentPtr<ICodecManager>(codec);
    ui_ = ComponentPtr<IUiManager>(ui);
    meters_.SetUi(ui_.get());
}

void CAudioManager::Stop() {
    if (stopping_) return;
    // An open or a read under way ends first; nothing it gives back is taken any more.
    if (worker_) worker_->Stop();
    phoneOpening_ = false;
    ringOpening_ = false;
    reading_.clear();
    settings_.SetTemporary(kPanicFillKey, phone_.panicFill);
    if (timer_ != 0) Timers().Remove(timer_);
    timer_ = 0;
    stopping_ = true;
    phone_.Close();
    ring_.Close();
    meters_.SetUi(nullptr);
    sip_.reset();
    codec_.reset();
    ui_.reset();
    lines_.clear();
    current_ = LineId::None();
    loopback_.clear();
    for (VoiceMessage& message : messages_) message.Unload();
    ringToneSamples_.reset();
}

void CAudioManager::LoadSettings() {
    pushToTalk_ = settings_.GetInt("settings:PushToTalk", 0) != 0;
    pushToTalkSilencesSpeaker_ = settings_.GetInt("settings:PushToTalkSilenceSpeaker", 0) != 0;
    if (!pushToTalk_) {
        talkKey_ = false;
        phone_.pushToTalkFrames = 0;
        ring_.pushToTalkFrames = 0;
        pushToTalkSilencesSpeaker_ = false;
    }
    useConcealment_ = settings_.GetInt("settings:UseConcealment", 0) != 0;
    silenceThresholdMs_ = settings_.GetInt("settings:ThresholdSilenceUntilStopTransmitting", 500);
    meters_.SetPeriod(
        static_cast<std::uint32_t>(settings_.GetInt("settings:UpdateAudioMetersInMilliseconds", 500)));
    transmitSilence_ = settings_.GetInt("settings:TransmitSilence", 0) != 0;
    shortenAfterMs_ = settings_.GetInt("settings:PlayPanicShortenWhenAudioOkayFor", 20000);
    increaseBelowMs_ = settings_.GetInt("settings:PlayIncreasePanicWhenSamplesBelow", 30);
    std::int32_t panicFill = settings_.GetInt(kPanicFillKey, kDefaultPanicFillMs);
    if (panicFill > kMostPanicFillMs) {
        // A fill raised this far was left by a bad run; it is not carried into the next.
        settings_.Restore(kPanicFillKey);
        panicFill = settings_.GetInt(kPanicFillKey, kDefaultPanicFillMs);
    }
    conferenceFillMs_ = settings_.GetInt("settings:PlayPanicFillConferenceWhenBufferSamplesBelow", 180);
    idealFillMs_ = settings_.GetInt("settings:PlayIdealBufferSamplesFill", 210);
    delayStopMs_ = settings_.GetInt("settings:DelayStopAudioInMilliseconds", 0);
    microphoneDetector_ =
        NewDetector(settings_.GetInt("settings:SilenceDetectionLevel", kDefaultDetectionLevel));
    microphoneDetector_->Hold(true, kHoldSamples);
    dtmfToneLength_ = settings_.GetInt("settings:DTMFToneLengthInSamples", 800);

    phone_.panicFill = std::clamp(panicFill, 0, kMostPanicFillMs);
    ring_.panicFill = phone_.panicFill;
    phone_.RebuildGainControls();
}

CVoiceActivityDetector CAudioManager::NewDetector(std::int32_t level) const {
    CVoiceActivityDetector detector(silenceThresholdMs_ * 8, level);
    detector.Init();
    return detector;
}

// --- Lines ---

AudioLine* CAudioManager::FindLine(LineId line) {
    for (auto& record : lines_)
        if (record->id == line) return record.get();
    return nullptr;
}

const AudioLine* CAudioManager::FindLine(LineId line) const {
    for (const auto& record : lines_)
        if (record->id == line) return record.get();
    return nullptr;
}

std::optional<std::uint32_t> CAudioManager::QueuedSamples(LineId line) const {
    const AudioLine* record = FindLine(line);
    if (!record) return std::nullopt;
    return record->playout.TotalSamples();
}

bool CAudioManager::InConferenceMode() const {
    if (!conference_) return false;
    if (current_.IsNone()) return true;
    const AudioLine* current = FindLine(current_);
    return current && current->inConference;
}

bool CAudioManager::AnyLineRinging() const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [](const auto& line) { return line->state == CallState::IncomingRinging; });
}

void CAudioManager::AddLine(LineId line) {
    if (stopping_ || line.IsNone() || FindLine(line)) return;
    if (lines_.empty()) OpenPhoneDevice();
    auto record = std::make_unique<AudioLine>(
        line, NewDetector(settings_.GetInt("settings:SpeakerSilenceDetectionLevel", kDefaultDetectionLevel)),
        NewDetector(settings_.GetInt("settings:SilenceDetectionLevel", kDefaultDetectionLevel)));
    record->microphoneDetector.Hold(true, kHoldSamples);
    lines_.push_back(std::move(record));
    UpdateTick();
}

void CAudioManager::RemoveLine(LineId line) {
    if (stopping_) return;
    const auto found =
        std::find_if(lines_.begin(), lines_.end(), [line](const auto& record) { return record->id == line; });
    if (found == lines_.end()) return;
    lines_.erase(found);
    // A line that is gone cannot stay the one that is heard.
    if (current_ == line) current_ = LineId::None();
    IdleCheck();
}

void CAudioManager::SetCurrentLine(LineId line) {
    if (stopping_ || line == current_) return;
    if (line.IsNone()) {
        current_ = LineId::None();
        return;
    }
    AudioLine* record = FindLine(line);
    if (!record) return;
    record->playout.Clear();
    record->localDigits.Clear();
    record->inBandDigits.Clear();
    if (microphoneDetector_) microphoneDetector_->Hold(true, kHoldSamples);
    const bool wasConference = InConferenceMode();
    current_ = line;
    if (wasConference != InConferenceMode()) {
        for (auto& each : lines_) {
            each->conferenceOut.clear();
            each->microphoneDetector.Hold(true, kHoldSamples);
        }
    }
    Play(phone_, true);
}

void CAudioManager::SetLineState(LineId line, CallState state) {
    if (stopping_) return;
    AudioLine* record = FindLine(line);
    if (!record || record->state == state) return;
    record->state = state;
    switch (state) {
        case CallState::IncomingRinging:
            // The ring must not wait for the next retry of a device that failed to open.
            lastOpenAttempt_ = 0;
            LoadRingTone();
            break;
        case CallState::DiallingBeforeInvite:
            // The call waits for the announcement to end; without a sound device to play it, it would
            // wait for ever. A device that is still opening may yet play it.
            if (((!phone_.IsOpen() && !phoneOpening_) || !StartAnnouncement(*record, MessageKind::AtStart)) &&
                sip_)
                sip_->OnLineAnnouncementDone(line);
            break;
        case CallState::SessionProgress:
        case CallState::Connected:
            if (!record->connectAnnouncementChosen && !record->announcement) {
                record->connectAnnouncementChosen = true;
                StartAnnouncement(*record, MessageKind::AtConnect);
            }
            if (state == CallState::Connected && record->connectedAt == 0) record->connectedAt = Now();
            if (current_ == line && microphoneDetector_) microphoneDetector_->Hold(true, kHoldSamples);
            record->microphoneDetector.Hold(true, kHoldSamples);
            break;
        default:
            break;
    }
}

void CAudioManager::PlayDigit(LineId line, std::uint32_t digit, bool muteMicrophone) {
    if (stopping_ || line != current_ || InConferenceMode()) return;
    AudioLine* record = FindLine(line);
    if (!record || !record->localDigits.Append(digit)) return;
    if (muteMicrophone) {
        phone_.suppressSamples = kDigitMuteSamples;
        ring_.suppressSamples = kDigitMuteSamples;
    }
}

void CAudioManager::SendDigit(LineId line, std::uint32_t digit) {
    if (stopping_ || line != current_ || InConferenceMode()) return;
    if (AudioLine* record = FindLine(line)) record->inBandDigits.Append(digit);
}

void CAudioManager::PlayFrame(LineId line, SampleBlock samples) {
    if (stopping_ || samples.empty()) return;
    if (samples.IsGap() && !useConcealment_) return;
    AudioLine* record = FindLine(line);
    if (!record) return;
    if (InConferenceMode() ? !record->inConference : line != current_) return;
    if (!samples.IsGap() && Random() % 5 == 0) {
        // Now and then a frame is measured: it feeds the speaker meter, and while the far end is silent
        // dropping its frames lets a queue that has grown shrink back.
        int level = 0;
        const bool voice = record->speakerDetector.Process(samples.samples(), &level) != 0;
        meters_.SetSpeakerLevel(static_cast<std::uint32_t>(std::max(level, 0)));
        if (!voice) return;
    }
    // The device takes whole blocks, so only a frame that completes one gives the playout pass something
    // new to write; until then the pass would only ask the device how full it is. The tick fills a device
    // that runs low.
    const std::size_t blocksBefore = record->playout.TotalSamples() / kAudioBlockSamples;
    record->playout.Append(std::move(samples));
    if (record->playout.TotalSamples() / kAudioBlockSamples > blocksBefore) Play(phone_, false);
    if (AudioLine* after = FindLine(line); after && after->playout.TotalSamples() >= kMostQueuedSamples)
        after->playout.Clear();
}

void CAudioManager::SetMute(bool muted) {
    if (stopping_) return;
    muted_ = muted;
}

void CAudioManager::SetTalkKey(bool pressed) {
    if (stopping_) return;
    if (muted_ && pressed) SetMute(false);
    talkKey_ = pressed;
    phone_.pushToTalkFrames = 0;
    ring_.pushToTalkFrames = 0;
}

void CAudioManager::SetSpeakerVolume(std::uint32_t percent) {
    if (!stopping_) speakerVolume_ = percent;
}

void CAudioManager::SetMicrophoneVolume(std::uint32_t percent) {
    if (!stopping_) microphoneVolume_ = percent;
}

void CAudioManager::SetSilenceDetectionLevel(std::uint32_t level) {
    if (stopping_) return;
    const auto threshold = static_cast<std::int32_t>(std::min<std::uint32_t>(level, 0x7FFFFFFF));
    microphoneDetector_ = NewDetector(threshold);
    microphoneDetector_->Hold(true, 0);
    for (auto& line : lines_) {
        line->microphoneDetector = NewDetector(threshold);
        line->microphoneDetector.Hold(true, 0);
    }
}

void CAudioManager::SetConference(bool on) {
    if (stopping_) return;
    if (on || conference_) current_ = LineId::None();
    conference_ = on;
    for (auto& line : lines_) line->inConference = false;
}

void CAudioManager::SetLineInConference(LineId line, bool member) {
    if (stopping_ || !conference_) return;
    if (AudioLine* record = FindLine(line)) record->inConference = member;
}

void CAudioManager::SetDetectorMode(LineId line, bool hold) {
    if (stopping_) return;
    AudioLine* record = FindLine(line);
    if (!record) return;
    record->microphoneDetector.Hold(hold, kHoldSamples);
    if (line == current_ && microphoneDetector_) microphoneDetector_->Hold(hold, kHoldSamples);
}

void CAudioManager::ReloadSettings() {
    if (!stopping_) LoadSettings();
}

// --- Devices ---

void CAudioManager::RunAside(AudioWorker::Job job) {
    if (host_.runAside) {
        host_.runAside(std::move(job));
        return;
    }
    VsWorkTarget here;
    if (const auto& queue = CVsMessageQueue::ForCurrentThread()) here = VsWorkTarget::ForQueue(queue);
    if (!worker_) worker_ = std::make_unique<AudioWorker>();
    // The answer keeps the manager until it has run; a stop drops the jobs that wait.
    worker_->Submit(
        [job = std::move(job), keep = ComponentPtr<CAudioManager>(this)]() -> AudioWorker::Answer {
            AudioWorker::Answer answer = job();
            return [keep, answer = std::move(answer)] { answer(); };
        },
        here);
}

void CAudioManager::OpenAside(AudioDevice& device, std::function<void(OpenedDevices)> then) {
    RunAside([request = device.PrepareOpen(settings_), &devices = devices_, then = std::move(then)] {
        auto opened = std::make_shared<OpenedDevices>(AudioDevice::OpenDevices(devices, request));
        return [opened, then] { then(std::move(*opened)); };
    });
}

void CAudioManager::OpenPhoneDevice() {
    lastOpenAttempt_ = Now();
    if (stopping_ || !codec_ || !microphoneDetector_ || phone_.IsOpen() || phoneOpening_) return;
    phoneOpening_ = true;
    OpenAside(phone_, [this](OpenedDevices opened) { OnPhoneDeviceOpened(std::move(opened)); });
}

void CAudioManager::OnPhoneDeviceOpened(OpenedDevices opened) {
    phoneOpening_ = false;
    if (stopping_) return;
    const platform::WaveResult result = phone_.Adopt(std::move(opened), Now());
    const std::uint32_t status = DeviceStatusOf(result);
    if (status != lastDeviceStatus_ && status != 0) VsTrace("The sound device could not be opened");
    lastDeviceStatus_ = status;
    if (sip_) sip_->ReportAudioError(status);
    if (result == platform::WaveResult::Ok) {
        Play(phone_, false);
    } else {
        // A call that waits for its announcement before it is placed waits no longer.
        for (auto& line : lines_)
            if (line->state == CallState::DiallingBeforeInvite && line->announcement)
                FinishAnnouncement(*line);
    }
    UpdateTick();
}

void CAudioManager::OnRingDeviceOpened(OpenedDevices opened) {
    ringOpening_ = false;
    if (stopping_ || ring_.Adopt(std::move(opened), Now()) != platform::WaveResult::Ok) return;
    // The ring may have ended while the device opened.
    if (AnyLineRinging()) {
        Play(ring_, false);
    } else {
        ring_.Close();
    }
}

void CAudioManager::ClosePhoneDevice() {
    phone_.Close();
    phone_.idleSince = 0;
    ring_.Close();
}

void CAudioManager::RingCheck() {
    if (!AnyLineRinging()) {
        ring_.Close();
        return;
    }
    if (ring_.IsOpen() || ringOpening_ || stopping_) return;
    const std::uint64_t now = Now();
    if (lastRingOpenAttempt_ != 0 && now - lastRingOpenAttempt_ < kOpenRetryMs) return;
    ring_.ReadDeviceIds(settings_);
    // Without a loudspeaker of its own the ring plays on the phone device.
    if (ring_.speakerId() == kNoSeparateDevice || ring_.speakerId() == phone_.speakerId()) return;
    lastRingOpenAttempt_ = now;
    ringOpening_ = true;
    OpenAside(ring_, [this](OpenedDevices opened) { OnRingDeviceOpened(std::move(opened)); });
}

void CAudioManager::IdleCheck() {
    if (DeviceNeeded()) {
        phone_.idleSince = 0;
        return;
    }
    if (!phone_.IsOpen()) return;
    if (delayStopMs_ <= 0) {
        ClosePhoneDevice();
        return;
    }
    const std::uint64_t now = Now();
    if (phone_.idleSince == 0) phone_.idleSince = now;
    if (phone_.idleSince + static_cast<std::uint64_t>(delayStopMs_) <= now) ClosePhoneDevice();
}

void CAudioManager::UpdateTick() {
    const bool needed = DeviceNeeded() || phone_.IsOpen();
    if (needed && ticking_ && !stopping_ && timer_ == 0) {
        timer_ = Timers().Add(&GetNotifyProxy(), kTickMs, true);
    } else if (!needed && timer_ != 0) {
        Timers().Remove(std::exchange(timer_, 0));
        tickMoving_ = false;
    }
}

void CAudioManager::Tick() {
    if (stopping_) return;
    const std::uint64_t now = Now();
    if (phone_.IsOpen()) {
        RingCheck();
        IdleCheck();
    } else if (DeviceNeeded() && now - lastOpenAttempt_ >= kOpenRetryMs) {
        OpenPhoneDevice();
        RingCheck();
    }
    if (!phone_.IsOpen()) {
        UpdateTick();
        return;
    }
    CapturePass();
    AlignTickToCapture();
    Play(phone_, false);
    Play(ring_, false);
    AdvanceAudioTest();
    if (now - lastScheduleCheck_ >= kScheduleCheckMs) {
        lastScheduleCheck_ = now;
        RunAnnouncementSchedule();
    }
    meters_.ClearStale();
}

}  // namespace ringwell
