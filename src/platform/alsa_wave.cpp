// The wave output and input over ALSA, and the devices that make them.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>

#include "platform/alsa_pcm.h"
#include "platform/wave_devices.h"

namespace ringwell::platform {

namespace {

// The sound server sizes its own latency by the buffer asked for, so the buffer is kept to what a call
// needs: the ideal fill of 210 ms and a block of 100 ms. Every millisecond more is heard as delay; a
// raised panic fill is held to what fits. The caller fills no further.
constexpr std::uint32_t kOutputBufferMilliseconds = 320;
// How long a stream may seem to have played everything, its room unchanged, before it is taken to have
// stalled: longer than the couple of seconds that an idle sound server can take to start rendering.
constexpr auto kStallAfter = std::chrono::milliseconds(2500);
// The input holds 1.8 s of recording between two passes before it overruns.
constexpr std::uint32_t kInputBufferMilliseconds = 1800;

class AlsaWaveOut final : public WaveOut {
  public:
    WaveResult Open(int deviceId, std::uint32_t rate) override {
        written_ = 0;
        played_ = 0;
        dryFrom_.reset();
        return pcm_.Open(deviceId, SND_PCM_STREAM_PLAYBACK, rate, kOutputBufferMilliseconds);
    }

    WaveWritten Write(std::span<const std::int16_t> samples) override {
        if (!pcm_.IsOpen()) return WaveWritten{.result = WaveResult::Failed};
        WaveWritten written;
        bool recovered = false;
        while (!samples.empty()) {
            const snd_pcm_sframes_t taken = snd_pcm_writei(pcm_.handle(), samples.data(), samples.size());
            if (taken == -EAGAIN) {
                // A stream that stalled holds nothing, so it is started afresh.
                if (!recovered && Stalled(Measure()) && StartAfresh()) {
                    recovered = true;
                    continue;
                }
                break;  // the ring buffer is full: the rest would only add delay
            }
            if (taken < 0) {
                // An underrun leaves the stream stopped with everything played; it starts again with
                // these samples.
                if (recovered || !pcm_.Recover(static_cast<int>(taken))) {
                    written.result = WaveResult::Failed;
                    return written;
                }
                recovered = true;
                played_ = written_;
                continue;
            }
            written_ += static_cast<std::uint64_t>(taken);
            written.samples += static_cast<std::size_t>(taken);
            samples = samples.subspan(static_cast<std::size_t>(taken));
        }
        return written;
    }

    std::uint32_t Queued() override {
        if (!pcm_.IsOpen()) return 0;
        const Fill fill = Measure();
        if (Stalled(fill) && StartAfresh()) return 0;
        return static_cast<std::uint32_t>(fill.queued);
    }

    std::uint32_t Capacity() override { return static_cast<std::uint32_t>(pcm_.bufferFrames()); }

    std::uint64_t Position() override {
        (void)Queued();
        return played_;
    }

    WaveResult Pause() override {
        if (!pcm_.IsOpen()) return WaveResult::Failed;
        // Only a running stream can pause; one that has nothing queued is as good as paused.
        if (snd_pcm_state(pcm_.handle()) != SND_PCM_STATE_RUNNING) return WaveResult::Ok;
        if (snd_pcm_pause(pcm_.handle(), 1) < 0) return WaveResult::NotSupported;
        return WaveResult::Ok;
    }

    WaveResult Restart() override {
        if (!pcm_.IsOpen()) return WaveResult::Failed;
        if (snd_pcm_state(pcm_.handle()) != SND_PCM_STATE_PAUSED) return WaveResult::Ok;
        if (snd_pcm_pause(pcm_.handle(), 0) < 0) return WaveResult::NotSupported;
        return WaveResult::Ok;
    }

    void Reset() override {
        if (!pcm_.IsOpen()) return;
        (void)Queued();
        snd_pcm_drop(pcm_.handle());
        snd_pcm_prepare(pcm_.handle());
        written_ = played_;
        dryFrom_.reset();
    }

    void Close() override { pcm_.Close(); }

  private:
    struct Fill {
        std::uint64_t queued = 0;
        // The stream runs and says that it has played everything, yet its buffer is not empty.
        bool dry = false;
        // The room that the buffer offers; negative when the device cannot tell.
        snd_pcm_sframes_t room = 0;
    };

    // How much of what was written is still to be played.
    Fill Measure() {
        Fill fill;
        const snd_pcm_state_t state = snd_pcm_state(pcm_.handle());
        // A stream that ran dry holds nothing: the next write restarts it.
        if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_PAUSED &&
            state != SND_PCM_STATE_PREPARED) {
            played_ = written_;
            return fill;
        }
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm_.handle(), &delay) < 0 || delay < 0) delay = 0;
        fill.queued = static_cast<std::uint64_t>(delay);
        // A sound server tells a delay that it reckons by the clock, while its buffer gives room only as
        // the server takes what is in it, in bursts: the delay can reach 0 while the buffer is still
        // nearly full. What fills the buffer is queued as well. A stream that is dropped because its
        // delay came to 0 would lose all of that unheard, and a write into it would be refused.
        const snd_pcm_sframes_t room = snd_pcm_avail(pcm_.handle());
        fill.room = room;
        if (room >= 0 && static_cast<snd_pcm_uframes_t>(room) < pcm_.bufferFrames()) {
            fill.queued = std::max<std::uint64_t>(fill.queued,
                                                  pcm_.bufferFrames() - static_cast<snd_pcm_uframes_t>(room));
            fill.dry = state == SND_PCM_STATE_RUNNING && delay == 0;
        }
        fill.queued = std::min(fill.queued, written_);
        played_ = written_ - fill.queued;
        return fill;
    }

    // A sound server may leave a stream that has played everything with no room offered, and nothing
    // would be heard again. A stream that says so while its room stays the same for longer than a sound
    // server takes to start has stalled.
    bool Stalled(const Fill& fill) {
        const auto now = std::chrono::steady_clock::now();
        if (!fill.dry || !dryFrom_ || fill.room != dryRoom_) {
            dryFrom_ = fill.dry ? std::optional(now) : std::nullopt;
            dryRoom_ = fill.room;
            return false;
        }
        return now - *dryFrom_ >= kStallAfter;
    }

    // A stalled stream holds nothing: it is started afresh. True when it was.
    bool StartAfresh() {
        dryFrom_.reset();
        if (snd_pcm_drop(pcm_.handle()) < 0 || snd_pcm_prepare(pcm_.handle()) < 0) return false;
        played_ = written_;
        return true;
    }

    AlsaPcm pcm_;
    std::uint64_t written_ = 0;
    std::uint64_t played_ = 0;
    // Since when the stream has looked stalled, with this much room.
    std::optional<std::chrono::steady_clock::time_point> dryFrom_;
    snd_pcm_sframes_t dryRoom_ = 0;
};

class AlsaWaveIn final : public WaveIn {
  public:
    WaveResult Open(int deviceId, std::uint32_t rate) override {
        read_ = 0;
        return pcm_.Open(deviceId, SND_PCM_STREAM_CAPTURE, rate, kInputBufferMilliseconds);
    }

    WaveResult Start() override {
        if (!pcm_.IsOpen()) return WaveResult::Failed;
        const int error = snd_pcm_start(pcm_.handle());
        if (error < 0 && error != -EBADFD) return WaveResult::Failed;
        return WaveResult::Ok;
    }

    std::size_t Available() override {
        if (!pcm_.IsOpen()) return 0;
        const snd_pcm_sframes_t available = snd_pcm_avail(pcm_.handle());
        if (available < 0) {
            RecoverAndRestart(static_cast<int>(available));
            return 0;
        }
        return static_cast<std::size_t>(available);
    }

    std::size_t Read(std::span<std::int16_t> samples) override {
        if (!pcm_.IsOpen() || samples.empty()) return 0;
        const snd_pcm_sframes_t taken = snd_pcm_readi(pcm_.handle(), samples.data(), samples.size());
        if (taken == -EAGAIN) return 0;
        if (taken < 0) {
            RecoverAndRestart(static_cast<int>(taken));
            return 0;
        }
        read_ += static_cast<std::uint64_t>(taken);
        return static_cast<std::size_t>(taken);
    }

    std::uint64_t Position() override { return read_ + Available(); }

    void Reset() override {
        if (!pcm_.IsOpen()) return;
        snd_pcm_drop(pcm_.handle());
        snd_pcm_prepare(pcm_.handle());
    }

    void Close() override { pcm_.Close(); }

  private:
    // An overrun stops the recording; it goes on from now, and what was lost is not made up.
    void RecoverAndRestart(int error) {
        if (pcm_.Recover(error)) snd_pcm_start(pcm_.handle());
    }

    AlsaPcm pcm_;
    std::uint64_t read_ = 0;
};

snd_pcm_stream_t StreamOf(WaveDirection direction) {
    return direction == WaveDirection::Output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
}

class AlsaWaveDevices final : public WaveDevices {
  public:
    bool HasDevice(WaveDirection direction) override {
        if (AlsaDeviceOpens(kDefaultWaveDevice, StreamOf(direction))) return true;
        // ALSA reads its configuration once, and what "default" reaches depends on whether a sound
        // server ran at that moment. Read afresh, a server that started since is found.
        snd_config_update_free_global();
        return AlsaDeviceOpens(kDefaultWaveDevice, StreamOf(direction));
    }
    bool SupportsRate(WaveDirection direction, int deviceId, std::uint32_t rate) override {
        return AlsaSupportsRate(deviceId, StreamOf(direction), rate);
    }
    std::unique_ptr<WaveOut> NewOutput() override { return std::make_unique<AlsaWaveOut>(); }
    std::unique_ptr<WaveIn> NewInput() override { return std::make_unique<AlsaWaveIn>(); }
};

// ALSA writes its own complaints to standard error, one for every failed open; with no sound device the
// phone retries every few seconds, and the user is told through the phone's own status instead.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<WaveDevices> NewAlsaWaveDevices() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(&QuietAlsaErrors); });
    return std::make_unique<AlsaWaveDevices>();
}

}  // namespace ringwell::platform
