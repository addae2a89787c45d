// What the speaker plays: the playout pass that turns the lines' queued audio into device blocks, the
// call-progress tones, and the sound tests of the audio set-up.
#include <algorithm>
#include <utility>

#include "codecs/voice/mix_sample_buffers.h"
#include "core/diagnostics/vs_trace.h"
#include "media/audio/audio_manager.h"
#include "media/audio/sample_volume.h"

namespace ringwell {

namespace {

constexpr std::uint64_t kLoopbackPhaseMs = 5000;

// Whole milliseconds as device samples: the rate's whole samples per millisecond times the count.
std::uint32_t DeviceSamples(std::int32_t milliseconds, std::uint32_t rate) {
    return milliseconds <= 0 ? 0 : static_cast<std::uint32_t>(milliseconds) * (rate / 1000);
}

}  // namespace

void CAudioManager::MixInto(std::span<std::int16_t> block, std::span<const std::int16_t> other) {
    const std::vector<std::int16_t> mine(block.begin(), block.end());
    const std::span<const std::int16_t> inputs[] = {mine, other};
    MixSampleBuffers(block, inputs);
}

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
    // A device fuller than it said takes no more this pass; what it left out of its last block is not
    // heard, and nothing more is taken from the lines for it.
    bool full = false;
    for (const bool fillAllowed : {false, true}) {
        const std::uint32_t target =
            std::min(DeviceSamples(fillAllowed ? device.panicFill : idealFillMs_, rate), mostBeforeBlock + 1);
        while (!full && queued < target && device.IsOpen()) {
            Block block{};
            const bool belowConferenceFill = queued < DeviceSamples(conferenceFillMs_, rate);
            if (!ProduceBlock(device, fillAllowed, belowConferenceFill, rememberedReady, block)) break;
            const BlockWritten written = WriteBlock(device, block);
            if (written == BlockWritten::Failed) {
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
            full = written == BlockWritten::Cut;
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
    if (NextAnnouncementBlock(*line, AnnouncementSide::Speaker, block)) return true;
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

CAudioManager::BlockWritten CAudioManager::WriteBlock(AudioDevice& device, Block& block) {
    if (pushToTalk_ && pushToTalkSilencesSpeaker_ && talkKey_) block.fill(0);
    if (CVoiceGainControl* gain = device.speakerGain()) gain->Process(block);
    if (!device.isRingDevice()) ApplyVolume(block, speakerVolume_);
    const AudioDevice::Written written = device.Write(block);
    if (written.result != platform::WaveResult::Ok) return BlockWritten::Failed;
    return written.whole ? BlockWritten::Whole : BlockWritten::Cut;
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
        lines_.begin(), lines_.end(), [](const auto& line) { return IsLineIncoming(line->state); }));
    if (incoming != 0 && incoming == lines_.size()) {
        RingToneOrRingBack(phone_, block);
    } else if (incoming != 0) {
        phone_.tones().Next(CallTone::CallWaiting, block);
    } else {
        phone_.tones().ComfortNoise(block);
    }
}

void CAudioManager::RingToneOrRingBack(AudioDevice& device, std::span<std::int16_t> block) {
    if (ringToneSamples_) {
        ReadMessageBlock(ringToneSamples_, device.ringTonePosition, block);
        return;
    }
    device.tones().Next(CallTone::RingBack, block);
}

void CAudioManager::MixCallWaiting(Block& block) {
    const auto incoming = static_cast<std::size_t>(std::count_if(
        lines_.begin(), lines_.end(), [](const auto& line) { return IsLineIncoming(line->state); }));
    if (incoming == 0) return;
    Block tone{};
    phone_.tones().Next(incoming == lines_.size() ? CallTone::RingBack : CallTone::CallWaiting, tone);
    MixInto(block, tone);
}

void CAudioManager::TestBlock(Block& block) {
    switch (testMode_) {
        case kAudioTestBusy:
            phone_.tones().Next(CallTone::Busy, block);
            return;
        case kAudioTestLoopback:
            if (!recording_ && loopbackPosition_ < loopback_.size()) {
                const auto& frame = loopback_[loopbackPosition_++];
                std::copy_n(frame.begin(), std::min(frame.size(), block.size()), block.begin());
                return;
            }
            phone_.tones().ComfortNoise(block);
            return;
        case kAudioTestRingTone:
            if (ringToneSamples_) {
                if (ReadMessageBlock(ringToneSamples_, phone_.ringTonePosition, block))
                    stopTestPending_ = true;
                return;
            }
            // A ring tone whose file is still being read is waited for; one that could not be read ends the
            // test.
            if (!ringTone_) stopTestPending_ = true;
            phone_.tones().ComfortNoise(block);
            return;
        default:
            phone_.tones().ComfortNoise(block);
            return;
    }
}

void CAudioManager::StartAudioTest(std::uint32_t mode) {
    if (stopping_) return;
    if (mode == kAudioTestStop) {
        StopAudioTest();
        return;
    }
    if (mode > kAudioTestRingTone) return;
    if (mode == kAudioTestRingTone) {
        if (testActive_ && testMode_ != kAudioTestRingTone) return;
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
    if (mode == kAudioTestLoopback) {
        loopback_.clear();
        loopbackPosition_ = 0;
    }
    if (mode == kAudioTestCalibration) {
        calibrationSkip_ = kCalibrationSkipFrames;
        calibrationMeasure_ = kCalibrationFrames;
        calibrationPeak_ = 0;
    }
    OpenPhoneDevice();
    UpdateTick();
    if (sip_) sip_->ReportAudioError(lastDeviceStatus_);
}

void CAudioManager::StopAudioTest() {
    testActive_ = false;
    testMode_ = 0;
    recording_ = false;
    IdleCheck();
}

void CAudioManager::AdvanceAudioTest() {
    if (!testActive_ || testMode_ != kAudioTestLoopback) return;
    const std::uint64_t now = Now();
    if (now - testPhaseStart_ < kLoopbackPhaseMs) return;
    testPhaseStart_ = now;
    recording_ = !recording_;
    if (recording_) loopback_.clear();
    loopbackPosition_ = 0;
    if (ui_) ui_->ShowLoopbackPhase(recording_);
}

}  // namespace ringwell
