#include "media/audio/audio_manager.h"

#include <algorithm>
#include <utility>

#include "codecs/voice/mix_sample_buffers.h"
#include "components/manager_names.h"
#include "core/diagnostics/vs_trace.h"
#include "core/system/vs_random.h"
#include "core/thread/work_dispatcher.h"
#include "media/audio/sample_volume.h"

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
constexpr std::uint64_t kLoopbackPhaseMs = 5000;
constexpr std::uint64_t kScheduleCheckMs = 1000;
constexpr std::uint32_t kCalibrationSkipFrames = 12;
constexpr std::uint32_t kCalibrationFrames = 50;
constexpr std::uint32_t kCalibrationDone = 4;

enum AudioTest : std::uint32_t {
    kTestStop = 0,
    kTestBusy = 2,
    kTestLoopback = 3,
    kTestCalibration = 5,
    kTestRingTone = 6,
};

bool IsIncoming(CallState state) {
    return state == CallState::IncomingOffered || state == CallState::IncomingWaiting ||
           state == CallState::IncomingRinging;
}

void MixInto(std::span<std::int16_t> block, std::span<const std::int16_t> other) {
    const std::vector<std::int16_t> mine(block.begin(), block.end());
    const std::span<const std::int16_t> inputs[] = {mine, other};
    MixSampleBuffers(block, inputs);
}

// Whole milliseconds as device samples: the rate's whole samples per millisecond times the count.
std::uint32_t DeviceSamples(std::int32_t milliseconds, std::uint32_t rate) {
    return milliseconds <= 0 ? 0 : static_cast<std::uint32_t>(milliseconds) * (rate / 1000);
}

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
        timer_ = Timers().Add(&GetNotifyProxy(), kTickMs, true);
    }
    return CVsThreadComponent::OnStart(phase);
}

std::int32_t CAudioManager::OnStop(std::uint32_t phase) {
    if (!stopping_) Stop();
    return CVsThreadComponent::OnStop(phase);
}

std::int32_t CAudioManager::Notify(std::uint32_t id, std::uint32_t reason) {
    if (reason == kTimerFired && id != 0 && id == timer_) Tick();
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
            // wait for ever.
            if ((!phone_.IsOpen() || !StartAnnouncement(*record, MessageKind::AtStart)) && sip_)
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

void CAudioManager::OpenPhoneDevice() {
    lastOpenAttempt_ = Now();
    if (stopping_ || !codec_ || !microphoneDetector_ || phone_.IsOpen()) return;
    const platform::WaveResult result = phone_.Open(settings_, Now());
    const std::uint32_t status = DeviceStatusOf(result);
    if (status != lastDeviceStatus_ && status != 0) VsTrace("The sound device could not be opened");
    lastDeviceStatus_ = status;
    if (sip_) sip_->ReportAudioError(status);
    if (result == platform::WaveResult::Ok) Play(phone_, false);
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
    if (ring_.IsOpen() || stopping_) return;
    const std::uint64_t now = Now();
    if (lastRingOpenAttempt_ != 0 && now - lastRingOpenAttempt_ < kOpenRetryMs) return;
    ring_.ReadDeviceIds(settings_);
    // Without a loudspeaker of its own the ring plays on the phone device.
    if (ring_.speakerId() == kNoSeparateDevice || ring_.speakerId() == phone_.speakerId()) return;
    lastRingOpenAttempt_ = now;
    if (ring_.Open(settings_, now) == platform::WaveResult::Ok) Play(ring_, false);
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
    if (!phone_.IsOpen()) return;
    CapturePass();
    Play(phone_, false);
    Play(ring_, false);
    AdvanceAudioTest();
    if (now - lastScheduleCheck_ >= kScheduleCheckMs) {
        lastScheduleCheck_ = now;
        RunAnnouncementSchedule();
    }
    meters_.ClearStale();
}

// --- Playout ---

void CAudioManager::Play(AudioDevice& device, bool forceShorten) {
    if (stopping_ || !device.IsOpen()) return;
    const std::uint64_t now = Now();
    const std::uint32_t rate = device.speakerRate();
    std::uint32_t queued = device.Queued();

    // The panic fill follows how close the device came to running dry. It rises only while something is
    // being played, and never beyond what a caller can bear: a device left idle between calls would
    // otherwise push it up without end and delay the next call's speech by seconds.
    if (queued > DeviceSamples(increaseBelowMs_, rate) || forceShorten) {
        if (now > device.lastAudioOkay + static_cast<std::uint64_t>(std::max(shortenAfterMs_, 0))) {
            device.lastAudioOkay = now;
            device.panicFill = std::max(device.panicFill - kPanicStepMs, 0);
        }
    } else if (device.isRingDevice() || DeviceNeeded()) {
        device.lastAudioOkay = now;
        device.panicFill = std::min(device.panicFill + kPanicStepMs, kMostPanicFillMs);
    }

    std::optional<std::size_t> rememberedReady;
    const std::uint32_t blockLength =
        std::max<std::uint32_t>(static_cast<std::uint32_t>(kAudioBlockSamples) * (rate / 1000) / 8, 1);
    // A block that the device cannot take whole would be cut short and its end lost.
    const std::uint32_t capacity = device.Capacity();
    const std::uint32_t mostBeforeBlock = capacity > blockLength ? capacity - blockLength : 0;
    for (const bool fillAllowed : {false, true}) {
        const std::uint32_t target =
            std::min(DeviceSamples(fillAllowed ? device.panicFill : idealFillMs_, rate), mostBeforeBlock + 1);
        while (queued < target && device.IsOpen()) {
            Block block{};
            const bool belowConferenceFill = queued < DeviceSamples(conferenceFillMs_, rate);
            if (!ProduceBlock(device, fillAllowed, belowConferenceFill, rememberedReady, block)) break;
            if (!WriteBlock(device, block)) {
                // The device has gone (unplugged, or the sound server stopped). It is closed, and the
                // tick opens it again once one is there, telling the user meanwhile.
                VsTrace("The sound device stopped working");
                if (device.isRingDevice()) {
                    ring_.Close();
                } else {
                    ClosePhoneDevice();
                    lastOpenAttempt_ = now;
                }
                break;
            }
            queued += blockLength;
        }
    }
    if (stopTestPending_) {
        stopTestPending_ = false;
        StopAudioTest();
    }
}

bool CAudioManager::ProduceBlock(AudioDevice& device, bool fillAllowed, bool belowConferenceFill,
                                 std::optional<std::size_t>& rememberedReady, Block& block) {
    if (device.isRingDevice()) {
        RingToneOrRingBack(device, block);
        return true;
    }
    if (testActive_) {
        // Test sound plays only as fill, so that the device holds no more of it than it must.
        if (!fillAllowed) return false;
        TestBlock(block);
        return true;
    }
    if (lines_.empty()) return false;
    if (InConferenceMode())
        return NextConferenceBlock(fillAllowed, belowConferenceFill, rememberedReady, block);
    return NextLineBlock(fillAllowed, block);
}

bool CAudioManager::NextLineBlock(bool fillAllowed, Block& block) {
    AudioLine* line = FindLine(current_);
    if (!line) {
        if (!fillAllowed) return false;
        ToneForOtherStates(block);
        return true;
    }
    if (line->announcement) {
        if (VoiceMessage* message = FindMessage(line->announcement->message)) {
            if (message->ReadBlock(line->announcement->speakerPosition, block)) FinishAnnouncement(*line);
            return true;
        }
        line->announcement.reset();
    }
    if (!line->localDigits.empty()) {
        if (line->localDigits.NextBlock(block, DigitToneBlocks(dtmfToneLength_)))
            line->digitDiscardBudget = kDigitDiscardSamples;
        // What the far end said while the digit sounded is not worth hearing late.
        line->playout.DiscardFront(line->digitDiscardBudget);
        return true;
    }
    if (line->playout.TotalSamples() >= kAudioBlockSamples) {
        line->playout.TakeBlock(block, useConcealment_ ? &line->concealer : nullptr);
        MixCallWaiting(block);
        return true;
    }
    if (!fillAllowed) return false;
    ToneForState(line->state, block);
    return true;
}

bool CAudioManager::NextConferenceBlock(bool fillAllowed, bool belowConferenceFill,
                                        std::optional<std::size_t>& rememberedReady, Block& block) {
    std::vector<AudioLine*> ready;
    std::size_t members = 0;
    for (auto& line : lines_) {
        if (!line->inConference) continue;
        ++members;
        line->blockReady = line->playout.TotalSamples() >= kAudioBlockSamples;
        if (line->blockReady) ready.push_back(line.get());
    }
    if (ready.empty()) {
        if (!fillAllowed) return false;
        block.fill(0);
        return true;
    }
    if (ready.size() < members) {
        // Mixing without every member is fill: wait for the others unless the device needs it. Once some
        // count of ready members has been mixed in this pass, a different count waits for fill.
        if (!fillAllowed && !belowConferenceFill) return false;
        if (!rememberedReady) {
            rememberedReady = ready.size();
        } else if (*rememberedReady != ready.size()) {
            if (!fillAllowed) return false;
            rememberedReady = ready.size();
        }
    }
    for (AudioLine* member : ready) member->playout.TakeBlock(member->conferenceBlock, &member->concealer);

    std::vector<std::span<const std::int16_t>> all;
    all.reserve(ready.size());
    for (AudioLine* member : ready) all.emplace_back(member->conferenceBlock);
    MixSampleBuffers(block, all);
    if (ready.size() < 2) return true;
    for (AudioLine* member : ready) {
        std::vector<std::span<const std::int16_t>> others;
        others.reserve(ready.size() - 1);
        for (AudioLine* other : ready)
            if (other != member) others.emplace_back(other->conferenceBlock);
        std::vector<std::int16_t> mix(kAudioBlockSamples);
        MixSampleBuffers(mix, others);
        member->conferenceOut.push_back(std::move(mix));
    }
    return true;
}

bool CAudioManager::WriteBlock(AudioDevice& device, Block& block) {
    if (pushToTalk_ && pushToTalkSilencesSpeaker_ && talkKey_) block.fill(0);
    if (CVoiceGainControl* gain = device.speakerGain()) gain->Process(block);
    if (!device.isRingDevice()) ApplyVolume(block, speakerVolume_);
    return device.Write(block) == platform::WaveResult::Ok;
}

// --- Tones ---

void CAudioManager::ToneForState(CallState state, Block& block) {
    CallProgressTones& tones = phone_.tones();
    switch (state) {
        case CallState::LineChosen:
            tones.Next(CallTone::Dial, block);
            return;
        case CallState::IncomingOffered:
        case CallState::IncomingWaiting:
        case CallState::IncomingRinging:
            RingToneOrRingBack(phone_, block);
            return;
        case CallState::RemoteRinging:
            tones.Next(CallTone::RingBack, block);
            return;
        case CallState::PlacingOnHold:
        case CallState::OnHold:
            tones.Next(CallTone::CallWaiting, block);
            return;
        case CallState::Busy:
        case CallState::Ending:
            tones.Next(CallTone::Busy, block);
            return;
        case CallState::Reorder:
            tones.Next(CallTone::FastBusy, block);
            return;
        default:
            ToneForOtherStates(block);
            return;
    }
}

void CAudioManager::ToneForOtherStates(Block& block) {
    const auto incoming = static_cast<std::size_t>(std::count_if(
        lines_.begin(), lines_.end(), [](const auto& line) { return IsIncoming(line->state); }));
    if (incoming != 0 && incoming == lines_.size()) {
        RingToneOrRingBack(phone_, block);
    } else if (incoming != 0) {
        phone_.tones().Next(CallTone::CallWaiting, block);
    } else {
        phone_.tones().ComfortNoise(block);
    }
}

void CAudioManager::RingToneOrRingBack(AudioDevice& device, std::span<std::int16_t> block) {
    if (ringTone_) {
        if (VoiceMessage* message = FindMessage(*ringTone_); message && message->IsLoaded()) {
            message->ReadBlock(device.ringTonePosition, block);
            return;
        }
    }
    device.tones().Next(CallTone::RingBack, block);
}

void CAudioManager::MixCallWaiting(Block& block) {
    const auto incoming = static_cast<std::size_t>(std::count_if(
        lines_.begin(), lines_.end(), [](const auto& line) { return IsIncoming(line->state); }));
    if (incoming == 0) return;
    Block tone{};
    phone_.tones().Next(incoming == lines_.size() ? CallTone::RingBack : CallTone::CallWaiting, tone);
    MixInto(block, tone);
}

void CAudioManager::TestBlock(Block& block) {
    switch (testMode_) {
        case kTestBusy:
            phone_.tones().Next(CallTone::Busy, block);
            return;
        case kTestLoopback:
            if (!recording_ && loopbackPosition_ < loopback_.size()) {
                const auto& frame = loopback_[loopbackPosition_++];
                std::copy_n(frame.begin(), std::min(frame.size(), block.size()), block.begin());
                return;
            }
            phone_.tones().ComfortNoise(block);
            return;
        case kTestRingTone:
            if (ringTone_) {
                if (VoiceMessage* message = FindMessage(*ringTone_); message && message->IsLoaded()) {
                    if (message->ReadBlock(phone_.ringTonePosition, block)) stopTestPending_ = true;
                    return;
                }
            }
            stopTestPending_ = true;
            phone_.tones().ComfortNoise(block);
            return;
        default:
            phone_.tones().ComfortNoise(block);
            return;
    }
}

void CAudioManager::StartAudioTest(std::uint32_t mode) {
    if (stopping_) return;
    if (mode == kTestStop) {
        StopAudioTest();
        return;
    }
    if (mode > kTestRingTone) return;
    if (mode == kTestRingTone) {
        if (testActive_ && testMode_ != kTestRingTone) return;
        LoadRingTone();
        if (!ringTone_) {
            StopAudioTest();
            return;
        }
    }
    testActive_ = true;
    testMode_ = mode;
    recording_ = false;
    testPhaseStart_ = Now();
    if (mode == kTestLoopback) {
        loopback_.clear();
        loopbackPosition_ = 0;
    }
    if (mode == kTestCalibration) {
        calibrationSkip_ = kCalibrationSkipFrames;
        calibrationMeasure_ = kCalibrationFrames;
        calibrationPeak_ = 0;
    }
    OpenPhoneDevice();
    if (sip_) sip_->ReportAudioError(lastDeviceStatus_);
}

void CAudioManager::StopAudioTest() {
    testActive_ = false;
    testMode_ = 0;
    recording_ = false;
    IdleCheck();
}

void CAudioManager::AdvanceAudioTest() {
    if (!testActive_ || testMode_ != kTestLoopback) return;
    const std::uint64_t now = Now();
    if (now - testPhaseStart_ < kLoopbackPhaseMs) return;
    testPhaseStart_ = now;
    recording_ = !recording_;
    if (recording_) loopback_.clear();
    loopbackPosition_ = 0;
    if (ui_) ui_->ShowLoopbackPhase(recording_);
}

// --- Capture ---

void CAudioManager::CapturePass() {
    phone_.Capture([this](std::span<std::int16_t> frame) { OnCapturedFrame(frame); });
}

void CAudioManager::OnCapturedFrame(std::span<std::int16_t> frame) {
    if (!microphoneDetector_) return;
    if (CVoiceGainControl* gain = phone_.microphoneGain()) gain->Process(frame);

    bool silent = false;
    if (pushToTalk_ && !talkKey_) {
        silent = true;
        ++phone_.pushToTalkFrames;
    }
    if (muted_) silent = true;
    if (phone_.suppressSamples > 0) {
        silent = true;
        phone_.suppressSamples -= std::min<std::uint32_t>(phone_.suppressSamples, kAudioBlockSamples);
    }
    ApplyVolume(frame, microphoneVolume_);

    // A digit or an announcement sent in band takes the microphone's place, whatever it heard.
    AudioLine* current = InConferenceMode() ? nullptr : FindLine(current_);
    bool forced = false;
    if (current && current->announcement) {
        if (VoiceMessage* message = FindMessage(current->announcement->message)) {
            if (message->ReadBlock(current->announcement->sendPosition, frame)) FinishAnnouncement(*current);
            forced = true;
        }
    }
    if (current && !forced && !current->inBandDigits.empty()) {
        current->inBandDigits.NextBlock(frame, DigitToneBlocks(dtmfToneLength_));
        forced = true;
    }

    const bool calibrating = testActive_ && testMode_ == kTestCalibration;
    if (forced) {
        silent = false;
    } else if (silent && !calibrating) {
        // Held silence still sends zeros until the hang-over runs out, so the far end hears the words end.
        if (microphoneDetector_->Countdown(static_cast<int>(kAudioBlockSamples)) != 0) {
            std::fill(frame.begin(), frame.end(), std::int16_t{0});
            silent = false;
        } else if (transmitSilence_) {
            std::fill(frame.begin(), frame.end(), std::int16_t{0});
        }
        meters_.SetMicrophoneLevel(0);
    } else {
        int level = 0;
        if (microphoneDetector_->Process(frame, &level) == 0) silent = true;
        const auto measured = static_cast<std::uint32_t>(std::max(level, 0));
        meters_.SetMicrophoneLevel(measured);
        if (calibrating) Calibrate(measured);
    }

    if (testActive_ && testMode_ == kTestLoopback && recording_) {
        loopback_.emplace_back(frame.begin(), frame.end());
        if (lines_.empty()) return;
    }

    if (!InConferenceMode()) {
        if (!current) return;
        if (current->state == CallState::Connected && (!silent || transmitSilence_)) {
            SendFrame(*current, frame);
        } else if (current->state == CallState::SessionProgress) {
            // Early media: the far end's media path is kept open with silence, never with our speech.
            std::fill(frame.begin(), frame.end(), std::int16_t{0});
            SendFrame(*current, frame);
        } else {
            HoldBack(*current);
        }
        return;
    }

    for (auto& member : lines_) {
        if (!member->inConference) continue;
        std::vector<std::int16_t> copy(frame.begin(), frame.end());
        if (silent) std::fill(copy.begin(), copy.end(), std::int16_t{0});
        if (!member->conferenceOut.empty()) {
            MixInto(copy, member->conferenceOut.front());
            member->conferenceOut.pop_front();
            SendFrame(*member, copy);
            continue;
        }
        if (member->microphoneDetector.Process(copy, nullptr) != 0 || transmitSilence_) {
            SendFrame(*member, copy);
        } else {
            HoldBack(*member);
        }
    }
}

void CAudioManager::SendFrame(AudioLine& line, std::span<const std::int16_t> frame) {
    if (codec_)
        codec_->EncodeFrame(line.id, SampleBlock(std::vector<std::int16_t>(frame.begin(), frame.end())),
                            line.heldBackSamples);
    line.heldBackSamples = 0;
    line.sendingSilence = false;
}

void CAudioManager::HoldBack(AudioLine& line) {
    line.heldBackSamples += static_cast<std::uint32_t>(kAudioBlockSamples);
    // The first frame held back after speech ends the talk spurt, so the next one is marked as new.
    if (!line.sendingSilence && codec_) codec_->EndTalkSpurt(line.id);
    line.sendingSilence = true;
}

void CAudioManager::Calibrate(std::uint32_t level) {
    if (calibrationSkip_ > 0) {
        --calibrationSkip_;
        return;
    }
    if (calibrationMeasure_ == 0) return;
    if (level > calibrationPeak_) {
        // A sudden jump is a knock on the microphone, not the user's voice.
        if (calibrationPeak_ == 0) {
            calibrationPeak_ = level;
        } else if (level < 500 || level < calibrationPeak_ * 120 / 100) {
            calibrationPeak_ = level * 105 / 100;
        }
    }
    if (--calibrationMeasure_ == 0 && ui_) {
        ui_->ShowCalibrationResult(calibrationPeak_);
        testMode_ = kCalibrationDone;
    }
}

// --- Messages and announcements ---

void CAudioManager::SetAnnouncementSchedule(std::uint32_t oneInAtStart, std::uint32_t oneInAtConnect,
                                            std::uint32_t firstAfterSeconds, std::uint32_t everySeconds) {
    if (stopping_) return;
    oneInAtStart_ = oneInAtStart;
    oneInAtConnect_ = oneInAtConnect;
    firstAfterSeconds_ = firstAfterSeconds;
    everySeconds_ = everySeconds;
}

void CAudioManager::AddMessage(const VoiceMessageRecord& record) {
    if (stopping_) return;
    if (VoiceMessage* message = FindMessage(record.id)) {
        *message = VoiceMessage(record);
        return;
    }
    messages_.emplace_back(record);
}

void CAudioManager::SetLineAnnouncement(LineId line, std::uint32_t kind) {
    if (stopping_) return;
    // The connect sounds would come from the program's own resources, which hold none; the line then
    // hears comfort noise on connect, as without a kind.
    if (AudioLine* record = FindLine(line); record && (kind == 1 || kind == 2))
        record->connectSoundKind = kind;
}

VoiceMessage* CAudioManager::FindMessage(const Guid& id) {
    for (VoiceMessage& message : messages_)
        if (message.id() == id) return &message;
    return nullptr;
}

VoiceMessage* CAudioManager::ChooseMessage(MessageKind kind) {
    if (kind != MessageKind::Periodic) {
        const std::uint32_t oneIn = kind == MessageKind::AtStart ? oneInAtStart_ : oneInAtConnect_;
        if (Random() % std::max<std::uint32_t>(oneIn, 1) != 0) return nullptr;
    }
    std::uint64_t total = 0;
    for (const VoiceMessage& message : messages_)
        if (message.type() != VoiceMessage::kNeverDrawn && message.remaining(kind) != 0)
            total += static_cast<std::uint64_t>(message.weight()) + 1;
    if (total == 0) return nullptr;
    std::uint64_t draw = Random() % total;
    for (VoiceMessage& message : messages_) {
        if (message.type() == VoiceMessage::kNeverDrawn || message.remaining(kind) == 0) continue;
        const std::uint64_t share = static_cast<std::uint64_t>(message.weight()) + 1;
        if (draw < share) return message.Load() ? &message : nullptr;
        draw -= share;
    }
    return nullptr;
}

bool CAudioManager::StartAnnouncement(AudioLine& line, MessageKind kind) {
    VoiceMessage* message = ChooseMessage(kind);
    if (!message) return false;
    line.announcement = LineAnnouncement{message->id(), kind, 0, 0};
    return true;
}

void CAudioManager::FinishAnnouncement(AudioLine& line) {
    line.announcement.reset();
    if (line.state == CallState::DiallingBeforeInvite && sip_) sip_->OnLineAnnouncementDone(line.id);
}

void CAudioManager::LoadRingTone() {
    const std::optional<Guid> id = ParseMessageId(settings_.GetText("parlo:RingTone", "").view());
    VoiceMessage* message = id ? FindMessage(*id) : nullptr;
    if (!message || !message->Load()) {
        ringTone_.reset();
        return;
    }
    if (ringTone_ != id) {
        phone_.ringTonePosition = 0;
        ring_.ringTonePosition = 0;
    }
    ringTone_ = id;
}

void CAudioManager::RunAnnouncementSchedule() {
    if (firstAfterSeconds_ == 0 || everySeconds_ == 0) return;
    const std::uint64_t now = Now();
    const std::uint64_t period = static_cast<std::uint64_t>(everySeconds_) * 1000;
    if (lastPeriodicAt_ != 0 && now - lastPeriodicAt_ < period) return;
    AudioLine* line = FindLine(current_);
    if (!line || line->connectedAt == 0) return;
    const std::uint64_t due = line->lastPeriodicAt == 0
                                  ? line->connectedAt + static_cast<std::uint64_t>(firstAfterSeconds_) * 1000
                                  : line->lastPeriodicAt + period;
    if (now < due) return;
    line->lastPeriodicAt = now;
    lastPeriodicAt_ = now;
    if (!line->announcement) StartAnnouncement(*line, MessageKind::Periodic);
}

}  // namespace ringwell
