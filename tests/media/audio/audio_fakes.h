// Stand-ins for what the audio manager works with: sound devices that a test feeds and drains by hand,
// an echo suppressor that counts, settings in memory, and managers that note what reached them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/codec_manager_interface.h"
#include "components/ui_manager_interface.h"
#include "core/thread/component.h"
#include "media/audio/audio_settings.h"
#include "media/audio/echo_suppressor.h"
#include "platform/wave_devices.h"

namespace ringwell::testing {

using platform::WaveDirection;
using platform::WaveResult;

// What a fake output or input went through; it outlives the device object that the manager owns.
struct FakeWaveState {
    WaveResult openResult = WaveResult::Ok;
    bool open = false;
    int opens = 0;
    int deviceId = 0;
    std::uint32_t rate = 0;
    std::vector<std::int16_t> samples;  // written to an output, or waiting to be read from an input
    std::uint64_t consumed = 0;         // output samples played, input samples read
    std::uint32_t capacity = 1U << 20;  // output samples the device holds
    WaveResult writeResult = WaveResult::Ok;
    std::optional<std::size_t> writeRoom;  // at most this many samples taken by each write
    int positionReads = 0;                 // each one a round through the sound system on a real device
};

class FakeWaveOut final : public platform::WaveOut {
  public:
    explicit FakeWaveOut(FakeWaveState& state) : state_(state) {}
    WaveResult Open(int deviceId, std::uint32_t rate) override {
        ++state_.opens;
        if (state_.openResult != WaveResult::Ok) return state_.openResult;
        state_.open = true;
        state_.deviceId = deviceId;
        state_.rate = rate;
        state_.samples.clear();
        state_.consumed = 0;
        return WaveResult::Ok;
    }
    platform::WaveWritten Write(std::span<const std::int16_t> samples) override {
        if (state_.writeResult != WaveResult::Ok) return {.result = state_.writeResult};
        // A device fuller than it said takes only what fits.
        const std::size_t room = state_.writeRoom.value_or(samples.size());
        const auto taken = samples.first(std::min(room, samples.size()));
        state_.samples.insert(state_.samples.end(), taken.begin(), taken.end());
        return {.result = WaveResult::Ok, .samples = taken.size()};
    }
    std::uint32_t Capacity() override { return state_.capacity; }
    std::uint32_t Queued() override {
        return static_cast<std::uint32_t>(state_.samples.size() - state_.consumed);
    }
    std::uint64_t Position() override {
        ++state_.positionReads;
        return state_.consumed;
    }
    WaveResult Pause() override { return WaveResult::Ok; }
    WaveResult Restart() override { return WaveResult::Ok; }
    void Reset() override { state_.consumed = state_.samples.size(); }
    void Close() override { state_.open = false; }

  private:
    FakeWaveState& state_;
};

class FakeWaveIn final : public platform::WaveIn {
  public:
    explicit FakeWaveIn(FakeWaveState& state) : state_(state) {}
    WaveResult Open(int deviceId, std::uint32_t rate) override {
        ++state_.opens;
        if (state_.openResult != WaveResult::Ok) return state_.openResult;
        state_.open = true;
        state_.deviceId = deviceId;
        state_.rate = rate;
        return WaveResult::Ok;
    }
    WaveResult Start() override { return WaveResult::Ok; }
    std::size_t Available() override {
        return static_cast<std::size_t>(state_.samples.size() - state_.consumed);
    }
    std::size_t Read(std::span<std::int16_t> out) override {
        const std::size_t n = std::min(out.size(), Available());
        std::copy_n(state_.samples.begin() + static_cast<std::ptrdiff_t>(state_.consumed), n, out.begin());
        state_.consumed += n;
        return n;
    }
    std::uint64_t Position() override {
        ++state_.positionReads;
        return state_.samples.size();
    }
    void Reset() override { state_.consumed = state_.samples.size(); }
    void Close() override { state_.open = false; }

  private:
    FakeWaveState& state_;
};

class FakeWaveDevices final : public platform::WaveDevices {
  public:
    bool hasOutput = true;
    bool hasInput = true;
    std::set<std::uint32_t> rates{8000, 16000, 44100, 22050, 48000};
    // Every output made, the phone device's first and the ring device's after it.
    std::vector<std::unique_ptr<FakeWaveState>> outputs;
    std::vector<std::unique_ptr<FakeWaveState>> inputs;
    WaveResult nextOutputResult = WaveResult::Ok;
    std::uint32_t outputCapacity = 1U << 20;

    bool HasDevice(WaveDirection direction) override {
        return direction == WaveDirection::Output ? hasOutput : hasInput;
    }
    bool SupportsRate(WaveDirection, int, std::uint32_t rate) override { return rates.count(rate) != 0; }
    std::unique_ptr<platform::WaveOut> NewOutput() override {
        outputs.push_back(std::make_unique<FakeWaveState>());
        outputs.back()->openResult = nextOutputResult;
        outputs.back()->capacity = outputCapacity;
        return std::make_unique<FakeWaveOut>(*outputs.back());
    }
    std::unique_ptr<platform::WaveIn> NewInput() override {
        inputs.push_back(std::make_unique<FakeWaveState>());
        return std::make_unique<FakeWaveIn>(*inputs.back());
    }

    FakeWaveState& output() { return *outputs.at(0); }
    FakeWaveState& input() { return *inputs.back(); }
    // Plays everything queued on the first output, as if the device had caught up.
    void DrainOutput() { output().consumed = output().samples.size(); }
};

struct EchoCounts {
    int restarts = 0;
    int frees = 0;
    int farEndPieces = 0;
    int nearEndPieces = 0;
    std::vector<std::int16_t> delays;
};

class CountingEcho final : public EchoSuppressor {
  public:
    explicit CountingEcho(EchoCounts& counts) : counts_(counts) {}
    bool Restart() override {
        ++counts_.restarts;
        active_ = true;
        return true;
    }
    void Free() override {
        if (active_) ++counts_.frees;
        active_ = false;
    }
    bool IsActive() const override { return active_; }
    void FarEnd(std::span<const std::int16_t> piece) override {
        if (piece.size() == kEchoPieceSamples) ++counts_.farEndPieces;
    }
    void NearEnd(std::span<const std::int16_t> in, std::span<std::int16_t> out, std::int16_t delay) override {
        if (in.size() == kEchoPieceSamples) ++counts_.nearEndPieces;
        counts_.delays.push_back(delay);
        std::copy(in.begin(), in.end(), out.begin());
    }

  private:
    EchoCounts& counts_;
    bool active_ = false;
};

// Stored values, and temporary overrides on top of them that Restore takes away.
class MemorySettings final : public AudioSettings {
  public:
    std::map<std::string, std::int32_t, std::less<>> numbers;
    std::map<std::string, std::int32_t, std::less<>> temporary;
    std::map<std::string, std::string, std::less<>> texts;

    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const override {
        if (auto it = temporary.find(key); it != temporary.end()) return it->second;
        if (auto it = numbers.find(key); it != numbers.end()) return it->second;
        return defaultValue;
    }
    CVsString GetText(std::string_view key, std::string_view defaultValue) const override {
        if (auto it = texts.find(key); it != texts.end()) return CVsString(it->second);
        return CVsString(defaultValue);
    }
    void SetTemporary(std::string_view key, std::int32_t value) override {
        temporary[std::string(key)] = value;
    }
    void Restore(std::string_view key) override {
        if (auto it = temporary.find(key); it != temporary.end()) temporary.erase(it);
    }
};

class FakeCodecManager final : public CVsSimpleComponent, public ICodecManager {
  public:
    struct Frame {
        LineId line;
        std::vector<std::int16_t> samples;
        std::uint32_t skipped;
    };
    std::vector<Frame> frames;
    std::vector<LineId> talkSpurtEnds;

    void StartLineCodecs(LineId, PayloadType, std::uint32_t, std::uint32_t) override {}
    void StopLineCodecs(LineId) override {}
    void DecodePacket(LineId, PayloadType, std::uint32_t, CVsBuffer) override {}
    void EncodeFrame(LineId line, SampleBlock samples, std::uint32_t skippedSamples) override {
        frames.push_back({line, {samples.samples().begin(), samples.samples().end()}, skippedSamples});
    }
    void EndTalkSpurt(LineId line) override { talkSpurtEnds.push_back(line); }
};

// A user interface that keeps what the audio manager reports and ignores the rest.
class AudioReportUi final : public CVsSimpleComponent, public IUiManager {
  public:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> meters;
    std::vector<std::uint32_t> calibrations;
    std::vector<bool> loopbackPhases;

    void ShowMeters(std::uint32_t speaker, std::uint32_t microphone) override {
        meters.emplace_back(speaker, microphone);
    }
    void ShowCalibrationResult(std::uint32_t peak) override { calibrations.push_back(peak); }
    void ShowLoopbackPhase(bool recording) override { loopbackPhases.push_back(recording); }

    void UpdateLineState(LineId, std::int32_t, CallState, bool) override {}
    void SetLineText(LineId, std::int32_t, const CVsString&) override {}
    void EndLineCall(LineId) override {}
    void ShowLine(LineId, bool) override {}
    void SetLineCaller(LineId, const CVsString&, const CVsString&, const CVsString&) override {}
    void SetLineCodec(LineId, PayloadType) override {}
    void ShowSettingsDialog() override {}
    void RefreshMainWindow() override {}
    void ShowCustomLoginDialog() override {}
    void ShowProvisioningDialog() override {}
    void AppendDiagnosticText(const CVsString&) override {}
    void PermitQuit() override {}
    void ShowRegistrationState(std::uint32_t) override {}
    void ShowAccountState(std::uint32_t, std::uint32_t) override {}
    void SetLineMark(LineId, std::uint32_t) override {}
    void ShowConnectionState(std::uint32_t) override {}
    void SetConferenceMode(bool) override {}
    void SetConferenceMember(LineId, bool) override {}
    void SetLineStatus(LineId, std::int32_t, const CVsString&, const CVsString&) override {}
    void ShowAudioError(std::uint32_t) override {}
    void ShowNatDiscovery(bool, FirewallType) override {}
    void ShowServerMessages(const CVsString&, bool) override {}
    void SetProvisioningCountries(const CVsString&) override {}
    void SetProvisioningImage(std::optional<Picture>) override {}
    void SetProvisioningResult(const CVsString&, bool) override {}
    void SetButtonState(std::uint32_t, std::uint32_t) override {}
    void RefreshCurrentLine(bool) override {}
    void SetUiOption(bool) override {}
    void PressKey(std::uint32_t, std::uint32_t, bool) override {}
    void ReleaseKey(std::uint32_t, std::uint32_t, bool) override {}
    void OnHandsetOffHook() override {}
    void OnHandsetOnHook() override {}
    void TryCustomLoginServer(std::uint32_t) override {}
    void ShowBalance(const CVsString&) override {}
    void AddHistoryRecord(LineId, std::int32_t, const CVsString&, const CVsString&) override {}
    void ReloadUiSettings() override {}
    void ApplySettingsChange(std::uint32_t) override {}
    void SetWindowHidden(bool) override {}
    void ActivatePageView() override {}
    void Repaint(std::uint32_t) override {}
};

}  // namespace ringwell::testing
