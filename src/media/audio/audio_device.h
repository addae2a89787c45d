// One sound device of the audio manager: the phone device (speaker and microphone, with echo suppression)
// or the ring device (a speaker of its own for the ring tone). It opens and closes the wave devices,
// converts between the manager's 8000 samples a second and the device's rate, feeds both directions to
// the echo suppressor, and holds the per-device state of playout: the panic fill and the tone cadences.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "codecs/voice/voice_gain_control.h"
#include "media/audio/audio_settings.h"
#include "media/audio/call_progress_tones.h"
#include "media/audio/echo_suppressor.h"
#include "media/audio/rate_converter.h"
#include "platform/wave_devices.h"

namespace ringwell {

inline constexpr std::uint32_t kAudioRate = 8000;
// The device id that means "no device of its own": the ring tone then plays on the phone device.
inline constexpr std::int32_t kNoSeparateDevice = -2;

struct AudioDeviceKeys {
    std::string_view speakerId;
    std::string_view speakerOverride;
    std::string_view microphoneId;
    std::string_view microphoneOverride;
    std::int32_t defaultId;
};

// What opening a device record's devices needs, read from the settings on the audio thread.
struct DeviceOpenRequest {
    std::int32_t speakerId = platform::kDefaultWaveDevice;
    std::int32_t microphoneId = platform::kDefaultWaveDevice;
    std::int32_t forcedSpeakerRate = 0;  // 0: the first rate the device accepts
    std::int32_t forcedMicrophoneRate = 0;
    bool ringDevice = false;
};

// The devices of a record as they were opened and started, or why they were not.
struct OpenedDevices {
    platform::WaveResult result = platform::WaveResult::Failed;
    std::unique_ptr<platform::WaveOut> out;
    std::unique_ptr<platform::WaveIn> in;
    std::uint32_t speakerRate = 0;
    std::uint32_t microphoneRate = 0;
};

class AudioDevice {
  public:
    // The ring device has no microphone and no echo suppressor.
    AudioDevice(platform::WaveDevices& devices, AudioDeviceKeys keys, bool ringDevice,
                std::unique_ptr<EchoSuppressor> echo, std::function<std::uint32_t()> random);

    // Reads the device ids from the settings; an id of -1 gives way to a non-empty override text.
    void ReadDeviceIds(const AudioSettings& settings);
    // Reads the device ids and the forced rates for an open.
    [[nodiscard]] DeviceOpenRequest PrepareOpen(const AudioSettings& settings);
    // Opens and starts what the request names, at the rates that it forces or the devices accept. Opening
    // may wait on the sound system for long, so the manager runs this on a worker; it touches no record.
    [[nodiscard]] static OpenedDevices OpenDevices(platform::WaveDevices& devices,
                                                   const DeviceOpenRequest& request);
    // Takes over the devices that OpenDevices opened; their result. A record that is open already keeps its
    // own and closes these.
    platform::WaveResult Adopt(OpenedDevices opened, std::uint64_t now);
    // The three at once, for a caller that may wait.
    platform::WaveResult Open(const AudioSettings& settings, std::uint64_t now) {
        return Adopt(OpenDevices(devices_, PrepareOpen(settings)), now);
    }
    void Close();
    [[nodiscard]] bool IsOpen() const { return open_; }

    // Every whole 100 ms of recording as 8000 Hz frames, echo suppressed, in order.
    void Capture(const std::function<void(std::span<std::int16_t>)>& onFrame);
    // How long until the recording holds another whole 100 ms; nothing when nothing records.
    [[nodiscard]] std::optional<std::uint64_t> MillisecondsToNextCapture();
    // Writes a playout block of 8000 Hz samples; whole is false when the device took only part of it.
    struct Written {
        platform::WaveResult result = platform::WaveResult::Ok;
        bool whole = true;
    };
    Written Write(std::span<const std::int16_t> block);
    // Device samples written and not yet played, and the most the device holds.
    [[nodiscard]] std::uint32_t Queued();
    [[nodiscard]] std::uint32_t Capacity();

    [[nodiscard]] std::int32_t speakerId() const { return speakerId_; }
    [[nodiscard]] std::int32_t microphoneId() const { return microphoneId_; }
    [[nodiscard]] std::uint32_t speakerRate() const { return speakerRate_; }
    [[nodiscard]] std::uint32_t microphoneRate() const { return microphoneRate_; }
    [[nodiscard]] bool isRingDevice() const { return ringDevice_; }

    // Gain control runs only while its flag is set; rebuilding clears the flags.
    void RebuildGainControls();
    [[nodiscard]] CVoiceGainControl* speakerGain() {
        return speakerGainActive_ ? speakerGain_.get() : nullptr;
    }
    [[nodiscard]] CVoiceGainControl* microphoneGain() {
        return microphoneGainActive_ ? microphoneGain_.get() : nullptr;
    }

    CallProgressTones& tones() { return tones_; }

    // Playout state of the device (see the playout pass).
    std::int32_t panicFill = 0;  // milliseconds
    std::uint64_t lastAudioOkay = 0;
    std::uint32_t suppressSamples = 0;  // captured samples still to be silenced
    std::uint32_t pushToTalkFrames = 0;
    std::uint64_t idleSince = 0;  // when the manager was first seen idle; 0 when not
    std::size_t ringTonePosition = 0;

  private:
    [[nodiscard]] std::size_t CaptureChunk() const;
    static std::uint32_t ChooseRate(platform::WaveDevices& devices, platform::WaveDirection direction,
                                    std::int32_t deviceId, std::int32_t forced);
    void Emit(std::span<std::int16_t> frame, const std::function<void(std::span<std::int16_t>)>& onFrame);

    platform::WaveDevices& devices_;
    AudioDeviceKeys keys_;
    bool ringDevice_;
    std::unique_ptr<EchoSuppressor> echo_;
    CallProgressTones tones_;
    std::unique_ptr<platform::WaveOut> out_;
    std::unique_ptr<platform::WaveIn> in_;
    bool open_ = false;
    std::int32_t speakerId_ = -1;
    std::int32_t microphoneId_ = -1;
    std::uint32_t speakerRate_ = kAudioRate;
    std::uint32_t microphoneRate_ = kAudioRate;
    RateConverter outConverter_;
    RateConverter inConverter_;
    std::uint64_t nearEndSamples_ = 0;
    std::uint64_t farEndSamples_ = 0;
    std::uint64_t openedAt_ = 0;
    std::unique_ptr<CVoiceGainControl> speakerGain_;
    std::unique_ptr<CVoiceGainControl> microphoneGain_;
    bool speakerGainActive_ = false;
    bool microphoneGainActive_ = false;
    std::vector<std::int16_t> readBuffer_;
    std::vector<std::int16_t> converted_;
};

// The device status reported to the user for a wave result: 0 no problem, 1 in use, 2 bad device,
// 3 no driver or no device, 4 no memory, 5 bad format, 6 unsupported or other.
[[nodiscard]] std::uint32_t DeviceStatusOf(platform::WaveResult result);

}  // namespace ringwell
