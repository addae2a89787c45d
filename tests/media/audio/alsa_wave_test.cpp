// The ALSA wave devices against a sound server of the test's own: PulseAudio with a null sink, whose
// monitor records what the output played. The server is started fresh for the test, and a missing one
// fails the test.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/wave_devices.h"

extern char** environ;

namespace ringwell {
namespace {

using platform::WaveDirection;
using platform::WaveResult;

constexpr std::uint32_t kRate = 8000;

// The strength of one frequency in the samples.
double Strength(const std::vector<std::int16_t>& samples, double hz) {
    double re = 0;
    double im = 0;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double phase = 2 * std::numbers::pi * hz * static_cast<double>(n) / kRate;
        re += samples[n] * std::cos(phase);
        im += samples[n] * std::sin(phase);
    }
    return std::hypot(re, im) / static_cast<double>(samples.size());
}

class PulseServer {
  public:
    PulseServer() {
        dir_ = std::filesystem::temp_directory_path() / ("ringwell-pulse-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        socket_ = (dir_ / "native").string();
        const std::string native = "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1";
        // The sink is loaded before the socket, so that the socket appearing means the sink is there.
        std::vector<std::string> args = {"pulseaudio",
                                         "-n",
                                         "--daemonize=no",
                                         "--exit-idle-time=-1",
                                         "--use-pid-file=no",
                                         "--log-target=stderr",
                                         "--log-level=0",
                                         "-L",
                                         "module-null-sink sink_name=ringwell_speaker",
                                         "-L",
                                         native};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        ::setenv("HOME", dir_.c_str(), 1);
        if (::posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
        ::setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
        ::setenv("PULSE_SINK", "ringwell_speaker", 1);
        ::setenv("PULSE_SOURCE", "ringwell_speaker.monitor", 1);
    }
    ~PulseServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Waits for the server's socket; false when it never came.
    bool WaitUntilReady(bool readConfigurationAfresh = true) {
        if (pid_ <= 0) return false;
        for (int i = 0; i < 500; ++i) {
            if (std::filesystem::exists(socket_)) {
                // The sound configuration chooses PulseAudio only when it finds it running, so it is read
                // afresh now.
                if (readConfigurationAfresh) snd_config_update_free_global();
                return true;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

  private:
    std::filesystem::path dir_;
    std::string socket_;
    pid_t pid_ = 0;
};

// Runs first, while this process has not yet read the sound configuration.
TEST(AlsaWave, ASoundServerThatStartsLaterIsFound) {
    ::setenv("PULSE_SERVER", "unix:/nonexistent/ringwell-no-server", 1);
    auto devices = platform::NewAlsaWaveDevices();
    EXPECT_FALSE(devices->HasDevice(WaveDirection::Output));
    PulseServer server;
    ASSERT_TRUE(server.WaitUntilReady(false)) << "pulseaudio did not start";
    EXPECT_TRUE(devices->HasDevice(WaveDirection::Output));
    auto out = devices->NewOutput();
    EXPECT_EQ(out->Open(platform::kDefaultWaveDevice, kRate), WaveResult::Ok);
}

TEST(AlsaWave, APlayedToneIsRecordedFromTheSinkMonitorAndAnUnderrunRecovers) {
    PulseServer server;
    ASSERT_TRUE(server.WaitUntilReady()) << "pulseaudio did not start";
    auto devices = platform::NewAlsaWaveDevices();
    ASSERT_TRUE(devices->HasDevice(WaveDirection::Output));
    ASSERT_TRUE(devices->HasDevice(WaveDirection::Input));
    EXPECT_TRUE(devices->SupportsRate(WaveDirection::Output, platform::kDefaultWaveDevice, kRate));

    auto out = devices->NewOutput();
    auto in = devices->NewInput();
    ASSERT_EQ(in->Open(platform::kDefaultWaveDevice, kRate), WaveResult::Ok);
    ASSERT_EQ(out->Open(platform::kDefaultWaveDevice, kRate), WaveResult::Ok);
    ASSERT_EQ(in->Start(), WaveResult::Ok);

    std::vector<std::int16_t> tone(800);
    std::size_t phase = 0;
    std::vector<std::int16_t> recorded;
    std::vector<std::int16_t> chunk(800);
    // One round: top the output up to 200 ms and take what was recorded.
    const auto round = [&](bool play) {
        if (play && out->Queued() < 1600) {
            for (auto& s : tone)
                s = static_cast<std::int16_t>(
                    8000 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(phase++) / kRate));
            EXPECT_EQ(out->Write(tone).result, WaveResult::Ok);
        }
        for (std::size_t n = in->Read(chunk); n > 0; n = in->Read(chunk))
            recorded.insert(recorded.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    const auto loud = [](std::int16_t s) { return std::abs(s) > 1000; };
    // A null sink that has been idle takes up to a couple of seconds before it renders.
    for (int i = 0; i < 400 && std::count_if(recorded.begin(), recorded.end(), loud) < 8000; ++i) round(true);
    ASSERT_GT(recorded.size(), 8000U) << "nothing was recorded";
    // The recording holds the tone, far above a frequency that was never played. A null sink on a busy
    // machine renders in bursts, so the recording has gaps: the tone's strength is only a fraction of
    // the 4000 that an unbroken one would show, and between 150 and 400 as seen here. Silence gives 0.
    const std::vector<std::int16_t> tail(recorded.end() - 3200, recorded.end());
    EXPECT_GT(Strength(tail, 1000), 100.0);
    EXPECT_LT(Strength(tail, 1500), Strength(tail, 1000) / 10);

    // Run the output dry; the next writes start it again.
    for (int i = 0; i < 150 && out->Queued() > 0; ++i) round(false);
    for (int i = 0; i < 10; ++i) round(false);
    EXPECT_EQ(out->Queued(), 0U);
    const std::uint64_t before = out->Position();
    for (int i = 0; i < 400 && out->Position() < before + 4000; ++i) round(true);
    EXPECT_GE(out->Position(), before + 4000);
    out->Close();
    in->Close();
}

// Far more than the ring buffer holds is not all taken, and the write says how much was.
TEST(AlsaWave, AWriteBeyondTheBufferSaysHowMuchTheDeviceTook) {
    PulseServer server;
    ASSERT_TRUE(server.WaitUntilReady()) << "pulseaudio did not start";
    auto devices = platform::NewAlsaWaveDevices();
    auto out = devices->NewOutput();
    ASSERT_EQ(out->Open(platform::kDefaultWaveDevice, kRate), WaveResult::Ok);
    ASSERT_EQ(out->Pause(), WaveResult::Ok);
    const std::vector<std::int16_t> lots(static_cast<std::size_t>(out->Capacity()) * 3, 100);
    const platform::WaveWritten written = out->Write(lots);
    EXPECT_EQ(written.result, WaveResult::Ok);
    EXPECT_GT(written.samples, 0U);
    EXPECT_LT(written.samples, lots.size()) << "the device said it took what it had no room for";
    out->Close();
}

}  // namespace
}  // namespace ringwell
