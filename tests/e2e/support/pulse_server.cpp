#include "e2e/support/pulse_server.h"

#include "platform/temp_folder.h"

#include <poll.h>
#include <signal.h>
#include <csignal>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>

namespace ringwell::testing {

PulseServer::PulseServer(const std::filesystem::path& folder)
    : folder_(folder / "pulse"), socket_((folder_ / "native").string()) {}

std::vector<std::string> PulseServer::ClientEnvironment(const std::string& sink) const {
    return {"PULSE_SERVER=unix:" + socket_, "PULSE_SINK=" + sink,
            std::string("PULSE_SOURCE=") + kMicrophoneSink + ".monitor", "HOME=" + folder_.string(),
            "XDG_RUNTIME_DIR=" + folder_.string()};
}

bool PulseServer::Start() {
    std::filesystem::create_directories(folder_);
    // The socket is loaded last, so that it appearing means both sinks are there.
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                 "--use-pid-file=no", "--log-target=stderr", "-L",
                                 std::string("module-null-sink sink_name=") + kSpeakerSink, "-L",
                                 std::string("module-null-sink sink_name=") + kMicrophoneSink, "-L",
                                 std::string("module-null-sink sink_name=") + kPeerSink, "-L",
                                 std::string("module-null-sink sink_name=") + kSecondPeerSink, "-L",
                                 "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1"},
        std::vector<std::string>{"HOME=" + folder_.string(), "XDG_RUNTIME_DIR=" + folder_.string()});
    if (!process_->Started()) {
        failure_ = "pulseaudio is not installed";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kServerStartBound;
    // The server tells nothing when its socket is ready, so the socket is looked for in short steps.
    while (!std::filesystem::exists(socket_)) {
        if (!process_->Running() || std::chrono::steady_clock::now() >= deadline) {
            process_->Drain();
            failure_ = "pulseaudio did not start:\n" + process_->Output();
            return false;
        }
        process_->Drain();
        ::poll(nullptr, 0, 20);
    }
    return true;
}

void PulseServer::Kill() {
    if (!process_) return;
    process_->Stop(SIGKILL);
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove(socket_, ignored);
}

bool PulseServer::StartRecording(const std::string& sink) {
    const std::vector<std::string> argv = {
        "parec", "--device=" + sink + ".monitor",     "--format=s16le", "--rate=8000", "--channels=1",
        "--raw", (folder_ / (sink + ".raw")).string()};
    // A recording left by an earlier one would be counted before the new recorder truncates it.
    std::error_code ignored;
    std::filesystem::remove(folder_ / (sink + ".raw"), ignored);
    auto& recorder = recorders_[sink];
    recorder = std::make_unique<ChildProcess>(argv, ClientEnvironment());
    return recorder->Started();
}

bool PulseServer::WaitForRecorded(std::size_t samples, std::chrono::milliseconds bound,
                                  const std::string& sink) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const auto path = folder_ / (sink + ".raw");
    auto& recorder = recorders_[sink];
    // The recording's growth is seen in its size only, so the size is read in short steps.
    for (;;) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (!error && size >= samples * 2) return true;
        if (!recorder || !recorder->Running() || std::chrono::steady_clock::now() >= deadline) return false;
        recorder->Drain();
        ::poll(nullptr, 0, 50);
    }
}

std::vector<std::int16_t> PulseServer::StopRecording(const std::string& sink) {
    if (auto& recorder = recorders_[sink]) recorder->Stop(SIGTERM);
    recorders_.erase(sink);
    const std::string bytes = FileText(folder_ / (sink + ".raw"));
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return samples;
}

bool PulseServer::Play(const std::filesystem::path& wav, const std::string& sink) {
    players_.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{"paplay", "--device=" + sink, wav.string()}, ClientEnvironment()));
    return players_.back()->Started();
}

bool WriteToneWav(const std::filesystem::path& file, double frequency, int seconds, int amplitude) {
    const auto count = static_cast<std::uint32_t>(seconds) * 8000U;
    std::string bytes;
    const auto put32 = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto put16 = [&bytes](std::uint32_t v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>((v >> 8) & 0xFF);
    };
    bytes += "RIFF";
    put32(36 + 2 * count);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(8000);
    put32(16000);
    put16(2);
    put16(16);
    bytes += "data";
    put32(2 * count);
    for (std::uint32_t n = 0; n < count; ++n) {
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(n) / 8000.0;
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(amplitude * std::sin(phase))));
    }
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::size_t LoudSamples(const std::vector<std::int16_t>& samples, int level) {
    std::size_t loud = 0;
    for (const auto s : samples) loud += std::abs(static_cast<int>(s)) > level ? 1U : 0U;
    return loud;
}

namespace {

// The energy of the samples at one frequency, scaled so that a sine of it gives its own energy.
double EnergyAt(const std::int16_t* samples, std::size_t count, double frequency) {
    const double w = 2.0 * std::numbers::pi * frequency / 8000.0;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * power / static_cast<double>(count);
}

double ShareOf(const std::int16_t* samples, std::size_t count, std::initializer_list<double> frequencies) {
    double total = 0;
    for (std::size_t i = 0; i < count; ++i) total += static_cast<double>(samples[i]) * samples[i];
    if (total <= 0) return 0;
    double tone = 0;
    for (const double f : frequencies) tone += EnergyAt(samples, count, f);
    return tone / total;
}

}  // namespace

double ToneShare(const std::vector<std::int16_t>& samples, std::initializer_list<double> frequencies) {
    return ShareOf(samples.data(), samples.size(), frequencies);
}

std::vector<ToneRun> ToneRuns(const std::vector<std::int16_t>& samples,
                              std::initializer_list<double> frequencies, std::size_t piece) {
    // Comfort noise and the edges of a tone stay well below this; a tone of the tables is far above it.
    constexpr double kLoudMeanSquare = 1000.0 * 1000.0;
    std::vector<ToneRun> runs;
    for (std::size_t at = 0; at + piece <= samples.size(); at += piece) {
        double energy = 0;
        for (std::size_t i = at; i < at + piece; ++i) energy += static_cast<double>(samples[i]) * samples[i];
        const bool on = energy / static_cast<double>(piece) > kLoudMeanSquare &&
                        ShareOf(samples.data() + at, piece, frequencies) > 0.7;
        if (runs.empty() || runs.back().on != on) runs.push_back({on, 0});
        runs.back().samples += piece;
    }
    return runs;
}

}  // namespace ringwell::testing
