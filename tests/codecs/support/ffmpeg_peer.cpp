#include "codecs/support/ffmpeg_peer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace ringwell::testing {
namespace {

namespace fs = std::filesystem;

class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "ringwell-codec-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    [[nodiscard]] const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

bool RunProgram(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> RunFfmpeg(const std::vector<std::string>& inputOptions,
                                                   std::span<const std::uint8_t> input,
                                                   const std::vector<std::string>& outputOptions) {
    TemporaryFolder folder;
    if (folder.Path().empty()) return std::nullopt;
    const fs::path in = folder.Path() / "in.bin";
    const fs::path out = folder.Path() / "out.bin";
    {
        std::ofstream file(in, std::ios::binary);
        file.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
        if (!file) return std::nullopt;
    }
    std::vector<std::string> arguments = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error"};
    arguments.insert(arguments.end(), inputOptions.begin(), inputOptions.end());
    arguments.insert(arguments.end(), {"-i", in.string()});
    arguments.insert(arguments.end(), outputOptions.begin(), outputOptions.end());
    arguments.insert(arguments.end(), {"-y", out.string()});
    if (!RunProgram(arguments)) return std::nullopt;
    std::ifstream file(out, std::ios::binary);
    if (!file) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::optional<std::vector<std::int16_t>> DecodeSoundFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    const auto extension = fs::path(path).extension().string();
    std::vector<std::string> inputOptions;
    if (extension == ".gsm") inputOptions = {"-f", "gsm", "-c:a", "gsm"};
    const auto raw = RunFfmpeg(inputOptions, bytes, {"-f", "s16le", "-ac", "1", "-ar", "8000"});
    if (!raw) return std::nullopt;
    return AsSamples(*raw);
}

std::vector<std::int16_t> AsSamples(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return samples;
}

std::vector<std::uint8_t> AsBytes(std::span<const std::int16_t> samples) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (const std::int16_t sample : samples) {
        const auto value = static_cast<std::uint16_t>(sample);
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return bytes;
}

double SnrDb(std::span<const std::int16_t> reference, std::span<const std::int16_t> test) {
    const std::size_t n = std::min(reference.size(), test.size());
    double signal = 0;
    double noise = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = reference[i];
        signal += r * r;
        noise += (r - test[i]) * (r - test[i]);
    }
    if (noise == 0) return 200.0;
    return 10.0 * std::log10(signal / noise);
}

double Correlation(std::span<const std::int16_t> reference, std::span<const std::int16_t> test) {
    const std::size_t n = std::min(reference.size(), test.size());
    double cross = 0;
    double a = 0;
    double b = 0;
    for (std::size_t i = 0; i < n; ++i) {
        cross += static_cast<double>(reference[i]) * test[i];
        a += static_cast<double>(reference[i]) * reference[i];
        b += static_cast<double>(test[i]) * test[i];
    }
    if (a == 0 || b == 0) return 0;
    return cross / std::sqrt(a * b);
}

double BestCorrelation(std::span<const std::int16_t> reference, std::span<const std::int16_t> test,
                       int maxLag) {
    double best = -1;
    for (int lag = 0; lag <= maxLag && static_cast<std::size_t>(lag) < test.size(); ++lag) {
        best = std::max(best, Correlation(reference, test.subspan(static_cast<std::size_t>(lag))));
    }
    return best;
}

namespace {

std::vector<double> LoudnessContour(std::span<const std::int16_t> samples) {
    constexpr std::size_t kPiece = 80;
    std::vector<double> contour;
    for (std::size_t at = 0; at + kPiece <= samples.size(); at += kPiece) {
        double energy = 0;
        for (std::size_t i = 0; i < kPiece; ++i)
            energy += static_cast<double>(samples[at + i]) * samples[at + i];
        contour.push_back(std::log10(1.0 + energy / kPiece));
    }
    return contour;
}

}  // namespace

double EnvelopeCorrelation(std::span<const std::int16_t> reference, std::span<const std::int16_t> test) {
    const std::vector<double> a = LoudnessContour(reference);
    const std::vector<double> b = LoudnessContour(test);
    const std::size_t n = std::min(a.size(), b.size());
    if (n < 2) return 0;
    double meanA = 0;
    double meanB = 0;
    for (std::size_t i = 0; i < n; ++i) {
        meanA += a[i];
        meanB += b[i];
    }
    meanA /= static_cast<double>(n);
    meanB /= static_cast<double>(n);
    double cross = 0;
    double varA = 0;
    double varB = 0;
    for (std::size_t i = 0; i < n; ++i) {
        cross += (a[i] - meanA) * (b[i] - meanB);
        varA += (a[i] - meanA) * (a[i] - meanA);
        varB += (b[i] - meanB) * (b[i] - meanB);
    }
    if (varA == 0 || varB == 0) return 0;
    return cross / std::sqrt(varA * varB);
}

std::string SpeechPromptPath(const std::string& name, const std::string& extension) {
    return std::string(RINGWELL_SPEECH_PROMPTS) + "/" + name + "." + extension;
}

}  // namespace ringwell::testing
