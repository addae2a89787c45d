#include "platform/alsa_pcm.h"

#include <cerrno>
#include <memory>

namespace ringwell::platform {

namespace {

// A period is how often the sound system moves samples, and each one wakes the sound server's client
// threads in the process. Two to a block of 100 ms keep the delay of each write low and wake them a third
// less often than periods of 20 ms; a period of a whole block left gaps in the call-progress tones.
constexpr std::uint32_t kPeriodMilliseconds = 50;

struct HwParamsDeleter {
    void operator()(snd_pcm_hw_params_t* params) const { snd_pcm_hw_params_free(params); }
};
using HwParams = std::unique_ptr<snd_pcm_hw_params_t, HwParamsDeleter>;

struct SwParamsDeleter {
    void operator()(snd_pcm_sw_params_t* params) const { snd_pcm_sw_params_free(params); }
};
using SwParams = std::unique_ptr<snd_pcm_sw_params_t, SwParamsDeleter>;

HwParams NewHwParams() {
    snd_pcm_hw_params_t* params = nullptr;
    if (snd_pcm_hw_params_malloc(&params) < 0) return nullptr;
    return HwParams(params);
}

// Any step of the configuration that fails means the device refuses the format we need.
WaveResult Configure(snd_pcm_t* pcm, std::uint32_t rate, std::uint32_t bufferMilliseconds,
                     snd_pcm_uframes_t& bufferFrames) {
    HwParams hw = NewHwParams();
    if (!hw) return WaveResult::NoMemory;
    if (snd_pcm_hw_params_any(pcm, hw.get()) < 0) return WaveResult::Failed;
    if (snd_pcm_hw_params_set_access(pcm, hw.get(), SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw.get(), SND_PCM_FORMAT_S16) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw.get(), 1) < 0 ||
        snd_pcm_hw_params_set_rate(pcm, hw.get(), rate, 0) < 0)
        return WaveResult::BadFormat;
    unsigned int period = kPeriodMilliseconds * 1000;
    int dir = 0;
    snd_pcm_hw_params_set_period_time_near(pcm, hw.get(), &period, &dir);
    unsigned int buffer = bufferMilliseconds * 1000;
    dir = 0;
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw.get(), &buffer, &dir);
    if (snd_pcm_hw_params(pcm, hw.get()) < 0) return WaveResult::BadFormat;
    if (snd_pcm_hw_params_get_buffer_size(hw.get(), &bufferFrames) < 0) return WaveResult::Failed;

    snd_pcm_sw_params_t* swRaw = nullptr;
    if (snd_pcm_sw_params_malloc(&swRaw) < 0) return WaveResult::NoMemory;
    SwParams sw(swRaw);
    if (snd_pcm_sw_params_current(pcm, sw.get()) < 0) return WaveResult::Failed;
    // Playback starts with the first sample written: the caller decides how much to queue ahead.
    snd_pcm_sw_params_set_start_threshold(pcm, sw.get(), 1);
    if (snd_pcm_sw_params(pcm, sw.get()) < 0) return WaveResult::Failed;
    return WaveResult::Ok;
}

}  // namespace

std::string AlsaDeviceName(int deviceId) {
    if (deviceId < 0) return "default";
    return "plughw:" + std::to_string(deviceId);
}

WaveResult AlsaOpenResult(int error, int deviceId) {
    switch (-error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return deviceId < 0 ? WaveResult::NoDriver : WaveResult::BadDeviceId;
        case EBUSY:
        case EAGAIN:
            return WaveResult::Allocated;
        case ENOMEM:
            return WaveResult::NoMemory;
        case EINVAL:
            return WaveResult::BadFormat;
        case ENOSYS:
        case EOPNOTSUPP:
            return WaveResult::NotSupported;
        default:
            return WaveResult::Failed;
    }
}

WaveResult AlsaPcm::Open(int deviceId, snd_pcm_stream_t stream, std::uint32_t rate,
                         std::uint32_t bufferMilliseconds) {
    Close();
    const std::string name = AlsaDeviceName(deviceId);
    snd_pcm_t* pcm = nullptr;
    if (const int error = snd_pcm_open(&pcm, name.c_str(), stream, SND_PCM_NONBLOCK); error < 0)
        return AlsaOpenResult(error, deviceId);
    pcm_ = pcm;
    if (const WaveResult result = Configure(pcm_, rate, bufferMilliseconds, bufferFrames_);
        result != WaveResult::Ok) {
        Close();
        return result;
    }
    if (const int error = snd_pcm_prepare(pcm_); error < 0) {
        Close();
        return AlsaOpenResult(error, deviceId);
    }
    return WaveResult::Ok;
}

void AlsaPcm::Close() {
    if (pcm_ == nullptr) return;
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
    bufferFrames_ = 0;
}

bool AlsaPcm::Recover(int error) {
    if (pcm_ == nullptr) return false;
    if (error == -ESTRPIPE) {
        // A resumed device may still be waking; preparing it starts it afresh either way.
        if (snd_pcm_resume(pcm_) == 0) return true;
    }
    if (error == -EPIPE || error == -ESTRPIPE) return snd_pcm_prepare(pcm_) == 0;
    return false;
}

bool AlsaDeviceOpens(int deviceId, snd_pcm_stream_t stream) {
    const std::string name = AlsaDeviceName(deviceId);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name.c_str(), stream, SND_PCM_NONBLOCK) < 0) return false;
    snd_pcm_close(pcm);
    return true;
}

bool AlsaSupportsRate(int deviceId, snd_pcm_stream_t stream, std::uint32_t rate) {
    const std::string name = AlsaDeviceName(deviceId);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name.c_str(), stream, SND_PCM_NONBLOCK) < 0) return false;
    bool supported = false;
    if (HwParams hw = NewHwParams(); hw && snd_pcm_hw_params_any(pcm, hw.get()) >= 0) {
        snd_pcm_hw_params_set_rate_resample(pcm, hw.get(), 0);
        supported = snd_pcm_hw_params_set_format(pcm, hw.get(), SND_PCM_FORMAT_S16) >= 0 &&
                    snd_pcm_hw_params_set_channels(pcm, hw.get(), 1) >= 0 &&
                    snd_pcm_hw_params_test_rate(pcm, hw.get(), rate, 0) == 0;
    }
    snd_pcm_close(pcm);
    return supported;
}

}  // namespace ringwell::platform
