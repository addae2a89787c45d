// What the microphone records: the capture pass, silence detection and the frames sent to each line,
// and the calibration of the detector.
#include <algorithm>

#include "media/audio/audio_manager.h"
#include "media/audio/sample_volume.h"

namespace ringwell {

void CAudioManager::AlignTickToCapture() {
    const auto wait = phone_.MillisecondsToNextCapture();
    if (!wait || timer_ == 0 || tickMoving_ || *wait + kTickAfterBlockMs + kTickDriftMs >= kTickMs) return;
    const std::uint64_t now = Now();
    if (lastTickMove_ != 0 && now - lastTickMove_ < kTickMoveIntervalMs) return;
    lastTickMove_ = now;
    Timers().Remove(timer_);
    timer_ = Timers().Add(&GetNotifyProxy(), *wait + kTickAfterBlockMs, false);
    tickMoving_ = true;
}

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
    bool forced = current && NextAnnouncementBlock(*current, AnnouncementSide::Send, frame);
    if (current && !forced && !current->inBandDigits.empty()) {
        current->inBandDigits.NextBlock(frame, DigitToneBlocks(dtmfToneLength_));
        forced = true;
    }

    const bool calibrating = testActive_ && testMode_ == kAudioTestCalibration;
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

    if (testActive_ && testMode_ == kAudioTestLoopback && recording_) {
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
        testMode_ = kAudioTestCalibrated;
    }
}

}  // namespace ringwell
