#include "media/audio/audio_device.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "core/text/text_value.h"
#include "media/audio/tone_tables.h"

namespace ringwell {

using platform::WaveDevices;
using platform::WaveDirection;
using platform::WaveResult;
using platform::WaveWritten;

namespace {

// Rates tried, in this order, when the settings force none.
constexpr std::array<std::uint32_t, 5> kProbedRates = {8000, 16000, 44100, 22050, 48000};
constexpr float kGainTarget = 0.8F;

}  // namespace

AudioDevice::AudioDevice(platform::WaveDevices& devices, AudioDeviceKeys keys, bool ringDevice,
                         std::unique_ptr<EchoSuppressor> echo, std::function<std::uint32_t()> random)
    : devices_(devices),
      keys_(keys),
      ringDevice_(ringDevice),
      echo_(ringDevice ? nullptr : std::move(echo)),
      tones_(std::move(random)) {
    RebuildGainControls();
}

void AudioDevice::ReadDeviceIds(const AudioSettings& settings) {
    const auto read = [&](std::string_view idKey, std::string_view overrideKey) {
        std::int32_t id = settings.GetInt(idKey, keys_.defaultId);
        if (id == platform::kDefaultWaveDevice) {
            const CVsString text = settings.GetText(overrideKey, "");
            if (!text.IsEmpty()) {
                std::int32_t number = 0;  // a text that holds no number names device 0
                (void)CVsTextValue(text).ToInt(number);
                id = number;
            }
        }
        return id;
    };
    speakerId_ = read(keys_.speakerId, keys_.speakerOverride);
    microphoneId_ = read(keys_.microphoneId, keys_.microphoneOverride);
}

std::uint32_t AudioDevice::ChooseRate(WaveDevices& devices, WaveDirection direction, std::int32_t deviceId,
                                      std::int32_t forced) {
    if (forced > 0) return static_cast<std::uint32_t>(forced);
    for (std::uint32_t rate : kProbedRates)
        if (devices.SupportsRate(direction, deviceId, rate)) return rate;
    return kAudioRate;
}

DeviceOpenRequest AudioDevice::PrepareOpen(const AudioSettings& settings) {
    ReadDeviceIds(settings);
    return DeviceOpenRequest{
        .speakerId = speakerId_,
        .microphoneId = microphoneId_,
        .forcedSpeakerRate = settings.GetInt("settings:ForceSpeakerHzRate", 0),
        .forcedMicrophoneRate = settings.GetInt("settings:ForceMicrophoneHzRate", 0),
        .ringDevice = ringDevice_,
    };
}

OpenedDevices AudioDevice::OpenDevices(WaveDevices& devices, const DeviceOpenRequest& request) {
    OpenedDevices opened;
    if (!devices.HasDevice(WaveDirection::Output) ||
        (!request.ringDevice && !devices.HasDevice(WaveDirection::Input))) {
        opened.result = WaveResult::NoDevice;
        return opened;
    }
    opened.speakerRate =
        ChooseRate(devices, WaveDirection::Output, request.speakerId, request.forcedSpeakerRate);
    if (!request.ringDevice) {
        opened.microphoneRate =
            ChooseRate(devices, WaveDirection::Input, request.microphoneId, request.forcedMicrophoneRate);
        opened.in = devices.NewInput();
        opened.result = opened.in->Open(request.microphoneId, opened.microphoneRate);
        if (opened.result != WaveResult::Ok) {
            opened.in.reset();
            return opened;
        }
    }
    opened.out = devices.NewOutput();
    WaveResult result = opened.out->Open(request.speakerId, opened.speakerRate);
    if (result == WaveResult::Ok) result = opened.out->Pause();
    if (result == WaveResult::Ok) result = opened.out->Restart();
    if (result == WaveResult::Ok && opened.in) result = opened.in->Start();
    if (result != WaveResult::Ok) {
        if (opened.in) opened.in->Close();
        opened.out->Close();
        opened.in.reset();
        opened.out.reset();
    }
    opened.result = result;
    return opened;
}

WaveResult AudioDevice::Adopt(OpenedDevices opened, std::uint64_t now) {
    if (opened.result != WaveResult::Ok || !opened.out) return opened.result;
    if (open_ || (!ringDevice_ && !opened.in)) {
        if (opened.in) opened.in->Close();
        opened.out->Close();
        return open_ ? WaveResult::Ok : WaveResult::Failed;
    }
    out_ = std::move(opened.out);
    in_ = std::move(opened.in);
    speakerRate_ = opened.speakerRate;
    outConverter_.Reset();
    inConverter_.Reset();
    outConverter_.SetRates(kAudioRate, speakerRate_);
    if (!ringDevice_) {
        microphoneRate_ = opened.microphoneRate;
        inConverter_.SetRates(microphoneRate_, kAudioRate);
    }
    if (echo_) echo_->Restart();
    nearEndSamples_ = 0;
    farEndSamples_ = 0;
    openedAt_ = now;
    open_ = true;
    idleSince = 0;
    lastAudioOkay = now;
    return WaveResult::Ok;
}

void AudioDevice::Close() {
    if (!open_) return;
    out_->Reset();
    if (in_) in_->Reset();
    if (echo_) echo_->Free();
    if (in_) in_->Close();
    out_->Close();
    in_.reset();
    out_.reset();
    outConverter_.Reset();
    inConverter_.Reset();
    open_ = false;
}

std::size_t AudioDevice::CaptureChunk() const {
    // The device is read in 100 ms of its own rate, 800 samples at 8000 Hz.
    return static_cast<std::size_t>(microphoneRate_) * kAudioBlockSamples / kAudioRate;
}

std::optional<std::uint64_t> AudioDevice::MillisecondsToNextCapture() {
    if (!open_ || !in_ || microphoneRate_ == 0) return std::nullopt;
    const std::size_t chunk = CaptureChunk();
    const std::size_t missing = chunk - in_->Available() % chunk;
    return static_cast<std::uint64_t>(missing) * 1000 / microphoneRate_;
}

void AudioDevice::Capture(const std::function<void(std::span<std::int16_t>)>& onFrame) {
    if (!open_ || !in_) return;
    const std::size_t chunk = CaptureChunk();
    readBuffer_.resize(chunk);
    while (in_->Available() >= chunk) {
        const std::size_t read = in_->Read(readBuffer_);
        if (read == 0) break;
        const auto samples = std::span(readBuffer_).first(read);
        if (microphoneRate_ == kAudioRate && read == kAudioBlockSamples) {
            Emit(samples, onFrame);
            continue;
        }
        auto& pending = inConverter_.pending();
        inConverter_.Convert(std::numeric_limits<std::size_t>::max(), samples, pending);
        while (pending.size() >= kAudioBlockSamples) {
            std::vector<std::int16_t> frame(pending.begin(), pending.begin() + kAudioBlockSamples);
            pending.erase(pending.begin(), pending.begin() + kAudioBlockSamples);
            Emit(frame, onFrame);
        }
    }
}

void AudioDevice::Emit(std::span<std::int16_t> frame,
                       const std::function<void(std::span<std::int16_t>)>& onFrame) {
    if (echo_ && echo_->IsActive()) {
        std::array<std::int16_t, kEchoPieceSamples> result{};
        // The echo path is what is queued for the speaker and what is recorded and not yet processed. The
        // devices are asked once a frame: each question costs a round through the sound system, and the
        // positions hardly move while one frame is processed.
        const auto outPosition = static_cast<std::int64_t>(out_->Position());
        const auto inPosition = static_cast<std::int64_t>(in_->Position());
        const std::int64_t queuedPath = std::llabs(outPosition - static_cast<std::int64_t>(farEndSamples_));
        for (std::size_t at = 0; at + kEchoPieceSamples <= frame.size(); at += kEchoPieceSamples) {
            const std::int64_t path =
                queuedPath + std::llabs(inPosition - static_cast<std::int64_t>(nearEndSamples_));
            const auto delay = static_cast<std::int16_t>(static_cast<std::uint16_t>(path / 8));
            const auto piece = frame.subspan(at, kEchoPieceSamples);
            echo_->NearEnd(piece, result, delay);
            std::copy(result.begin(), result.end(), piece.begin());
            nearEndSamples_ += kEchoPieceSamples;
        }
    }
    onFrame(frame);
}

AudioDevice::Written AudioDevice::Write(std::span<const std::int16_t> block) {
    if (!open_) return Written{.result = WaveResult::Failed, .whole = false};
    std::span<const std::int16_t> samples = block;
    if (speakerRate_ != kAudioRate) {
        converted_.clear();
        const std::size_t perMs = speakerRate_ / 1000;
        outConverter_.Convert(block.size() / 8 * perMs + perMs, block, converted_);
        samples = converted_;
    }
    const WaveWritten written = out_->Write(samples);
    // Only what the speaker will play can come back as echo.
    if (echo_ && echo_->IsActive()) {
        const auto played = samples.first(std::min(written.samples, samples.size()));
        for (std::size_t at = 0; at + kEchoPieceSamples <= played.size(); at += kEchoPieceSamples) {
            echo_->FarEnd(played.subspan(at, kEchoPieceSamples));
            farEndSamples_ += kEchoPieceSamples;
        }
    }
    return Written{.result = written.result, .whole = written.samples >= samples.size()};
}

std::uint32_t AudioDevice::Queued() { return open_ ? out_->Queued() : 0; }

std::uint32_t AudioDevice::Capacity() { return open_ ? out_->Capacity() : 0; }

void AudioDevice::RebuildGainControls() {
    speakerGain_ = std::make_unique<CVoiceGainControl>(kGainTarget);
    microphoneGain_ = std::make_unique<CVoiceGainControl>(kGainTarget);
    speakerGain_->Init();
    microphoneGain_->Init();
    speakerGainActive_ = false;
    microphoneGainActive_ = false;
}

std::uint32_t DeviceStatusOf(WaveResult result) {
    switch (result) {
        case WaveResult::Ok:
            return 0;
        case WaveResult::Allocated:
            return 1;
        case WaveResult::BadDeviceId:
            return 2;
        case WaveResult::NoDevice:
        case WaveResult::NoDriver:
            return 3;
        case WaveResult::NoMemory:
            return 4;
        case WaveResult::BadFormat:
            return 5;
        case WaveResult::NotSupported:
        case WaveResult::Failed:
            return 6;
    }
    return 6;
}

}  // namespace ringwell
