#include "e2e/support/pulse_server.h"

#include "platform/temp_folder.h"

#include <poll.h>
#include <signal.h>

#include <cstdlib>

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

bool PulseServer::StartRecording(const std::string& sink) {
    const std::vector<std::string> argv = {
        "parec", "--device=" + sink + ".monitor",     "--format=s16le", "--rate=8000", "--channels=1",
        "--raw", (folder_ / (sink + ".raw")).string()};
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

std::size_t LoudSamples(const std::vector<std::int16_t>& samples, int level) {
    std::size_t loud = 0;
    for (const auto s : samples) loud += std::abs(static_cast<int>(s)) > level ? 1U : 0U;
    return loud;
}

}  // namespace ringwell::testing
