// A headless G.711 call between the phone and baresip, measured from outside in the same run: the CPU
// each of the two spends on the call (baresip is the reference), the phone's resident memory, and the
// mouth-to-ear delay of both directions, early in the call and again at its end.
//
// The delay is measured on one timeline: the speaker of one side is the microphone of the other's far
// end, so a click played there comes back once it has crossed the call, and the gap between the two is
// the delay of that direction. Each loop is damped, so a click fades instead of circling for ever.
//
//   media_call_bench [seconds]        (60 by default; the issue's figure asks for 600)
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/baresip.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/pulse_server.h"
#include "e2e/support/sip_network.h"
#include "platform/temp_folder.h"
#include "support/table_row.h"

namespace ringwell::testing {
namespace {

constexpr std::size_t kRate = 8000;
constexpr auto kCallBound = std::chrono::seconds(15);
// The phone's ear: what bob says is played by the phone into this sink, which is bob's microphone.
constexpr const char* kEarLoop = kSecondPeerSink;
// The phone's mouth: what bob hears is played into this sink, which is the phone's microphone.
constexpr const char* kMouthLoop = kPeerSink;
// Each pass round a loop loses this much, so the first return of a click stands out from the next.
constexpr const char* kLoopDamping = "-10dB";
// A click: 30 ms of 1 kHz, loud.
constexpr double kClickHz = 1000;
constexpr std::size_t kClickSamples = kRate * 30 / 1000;
constexpr int kClicks = 4;
constexpr auto kClickSpacing = std::chrono::milliseconds(1500);

struct CpuSample {
    double seconds = 0;  // user and system time so far
    std::chrono::steady_clock::time_point at;
};

std::optional<CpuSample> CpuOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return std::nullopt;
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th of them.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    double user = 0;
    double system = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i) {
        if (i == 12) user = std::stod(field);
        if (i == 13) system = std::stod(field);
    }
    return CpuSample{(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK)),
                     std::chrono::steady_clock::now()};
}

// The resident set and its peak, in KiB.
std::pair<long, long> MemoryOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    long rss = 0;
    long peak = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) rss = std::stol(line.substr(6));
        if (line.starts_with("VmHWM:")) peak = std::stol(line.substr(6));
    }
    return {rss, peak};
}

// The process whose command line names the folder: the agent started with "-f <folder>".
pid_t AgentPid(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string args = FileText(entry.path() / "cmdline");
        if (args.find("baresip") != std::string::npos && args.find(folder.string()) != std::string::npos &&
            args.find("stdbuf") == std::string::npos)
            return static_cast<pid_t>(std::stol(name));
    }
    return -1;
}

// The environment of a program of the sound server that plays into one sink and records another's
// monitor.
std::vector<std::string> SoundEnvironment(const PulseServer& pulse, const std::string& playInto,
                                          const std::string& recordFrom) {
    std::vector<std::string> environment;
    for (const auto& entry : pulse.ClientEnvironment(playInto))
        if (!entry.starts_with("PULSE_SOURCE=")) environment.push_back(entry);
    environment.push_back("PULSE_SOURCE=" + recordFrom + ".monitor");
    return environment;
}

// A burst in a recording: where it starts (a sample above the level after at least 100 ms below it) and
// the loudest sample of its first 30 ms.
struct Burst {
    std::size_t onset = 0;
    int peak = 0;
};

std::vector<Burst> Bursts(const std::vector<std::int16_t>& samples, int level) {
    std::vector<Burst> bursts;
    std::size_t quiet = kRate;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(static_cast<int>(samples[i])) > level) {
            if (quiet >= kRate / 10) {
                Burst burst{i, 0};
                for (std::size_t j = i; j < std::min(samples.size(), i + kClickSamples); ++j)
                    burst.peak = std::max(burst.peak, std::abs(static_cast<int>(samples[j])));
                bursts.push_back(burst);
            }
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return bursts;
}

// Plays clicks into the loop's sink and reads from its recording how long each took to come back, in ms;
// a click that never came back within the spacing is given as a negative delay.
std::vector<double> LoopDelays(PulseServer& pulse, const std::string& sink,
                               const std::filesystem::path& click) {
    pulse.StartRecording(sink);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < kClicks; ++i) {
        pulse.Play(click, sink);
        std::this_thread::sleep_for(kClickSpacing);
    }
    const auto recorded = pulse.StopRecording(sink);
    // The click itself is heard damped once, its first return damped twice and its second return three
    // times: a click is told from its return by its loudness, so a lost return shifts no pairing.
    constexpr int kReturnLevel = 1500;
    constexpr int kClickLevel = 6000;
    const auto bursts = Bursts(recorded, kReturnLevel);
    const auto spacing = static_cast<std::size_t>(kRate * kClickSpacing.count() / 1000);
    std::vector<double> delays;
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        if (bursts[i].peak < kClickLevel) continue;
        double delay = -1;
        for (std::size_t j = i + 1; j < bursts.size() && bursts[j].onset < bursts[i].onset + spacing; ++j) {
            if (bursts[j].peak < kClickLevel) {
                delay = static_cast<double>(bursts[j].onset - bursts[i].onset) * 1000.0 / kRate;
                break;
            }
        }
        delays.push_back(delay);
    }
    return delays;
}

void Report(const char* what, const std::vector<double>& delays) {
    std::printf("%-40s", what);
    for (const double d : delays) {
        if (d < 0) {
            std::printf("   lost   ");
        } else {
            std::printf(" %6.0f ms", d);
        }
    }
    std::printf("\n");
}

// The delays of the clicks that came back, as the table shows them, with the clicks lost.
std::string Returned(std::vector<double> delays) {
    const auto lost = std::erase_if(delays, [](double d) { return d < 0; });
    std::string shown = ringwell::bench::Spread(delays);
    if (lost != 0) shown += " (" + std::to_string(lost) + " lost)";
    return shown;
}

bool WriteClick(const std::filesystem::path& file) {
    std::string bytes;
    const auto put = [&bytes](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const std::size_t count = kClickSamples + kRate / 10;  // and 100 ms of silence after it
    bytes += "RIFF";
    put(static_cast<std::uint32_t>(36 + 2 * count), 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(kRate, 4);
    put(2 * kRate, 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(static_cast<std::uint32_t>(2 * count), 4);
    for (std::size_t n = 0; n < count; ++n) {
        const double phase = 2 * M_PI * kClickHz * static_cast<double>(n) / static_cast<double>(kRate);
        const double s = n < kClickSamples ? 30000.0 * std::sin(phase) : 0.0;
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(s)), 2);
    }
    std::ofstream(file, std::ios::binary) << bytes;
    return std::filesystem::file_size(file) == bytes.size();
}

int Run(int seconds) {
    const std::map<std::string, std::string> users = {{"alice", "alice-secret"}, {"bob", "bob-secret"}};
    SipNetwork network(users);
    if (const std::string failure = network.Start(); !failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    PulseServer pulse(network.Folder().path());
    if (!pulse.Start()) {
        std::fprintf(stderr, "%s\n", pulse.Failure().c_str());
        return 1;
    }
    const auto click = network.Folder().path() / "click.wav";
    if (!WriteClick(click)) return 1;
    for (const char* sink : {kEarLoop, kMouthLoop}) {
        RunCommand({"pactl", "--server",
                    pulse.ClientEnvironment()[0].substr(std::string("PULSE_SERVER=").size()),
                    "set-sink-volume", sink, kLoopDamping});
    }

    auto settings = PeerAgent("bob", "bob-secret", 5081, 4445);
    settings.account += ";audio_codecs=PCMU";
    settings.audioSource = "alsa,default";
    settings.audioPlayer = "alsa,default";
    settings.environment = SoundEnvironment(pulse, kMouthLoop, kEarLoop);
    const auto bobFolder = network.Folder().path() / "bob";
    Baresip bob(bobFolder, settings);
    if (!bob.Start() || !bob.WaitForEvent("REGISTER_OK")) {
        std::fprintf(stderr, "baresip: %s\n%s\n", bob.Failure().c_str(), bob.Log().c_str());
        return 1;
    }
    TempFolder home;
    NamespacePhone phone(network.Namespace(), home.path(),
                         std::string("[general]\nDisplayName=alice\nUsername=alice\nDomain=") + kDomain +
                             "\nProxyServer=" + kProxyAddress +
                             ":5060\nPassword=alice-secret\n[hosts]\nListenSIPPort=5070\n"
                             "[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n"
                             "[codecs]\ncodec1=g711u\n",
                         {}, SoundEnvironment(pulse, kEarLoop, kMouthLoop));
    if (!phone.WaitUntilReady() || !network.Proxy().WaitForContacts("alice", 1, std::chrono::seconds(20))) {
        std::fprintf(stderr, "the phone did not register:\n%s\n", phone.Process().Output().c_str());
        return 1;
    }
    if (!bob.Command("dial", std::string("sip:alice@") + kDomain) ||
        !bob.WaitForEvent("CALL_ESTABLISHED", kCallBound)) {
        std::fprintf(stderr, "no call:\n%s\n", bob.Log().c_str());
        return 1;
    }
    const pid_t phonePid = phone.Process().Pid();
    const pid_t bobPid = AgentPid(bobFolder);
    const auto phoneStart = CpuOf(phonePid);
    const auto bobStart = CpuOf(bobPid);
    if (!phoneStart || !bobStart) {
        std::fprintf(stderr, "the processes' figures cannot be read\n");
        return 1;
    }

    std::this_thread::sleep_for(std::chrono::seconds(10));
    std::printf("after 10 s of the call\n");
    const auto earAtStart = LoopDelays(pulse, kEarLoop, click);
    const auto mouthAtStart = LoopDelays(pulse, kMouthLoop, click);
    Report("  mouth-to-ear, bob to the phone", earAtStart);
    Report("  mouth-to-ear, the phone to bob", mouthAtStart);
    const auto elapsed = std::chrono::steady_clock::now() - phoneStart->at;
    const auto left = std::chrono::seconds(seconds) - elapsed;
    if (left.count() > 0) std::this_thread::sleep_for(left);

    const auto phoneEnd = CpuOf(phonePid);
    const auto bobEnd = CpuOf(bobPid);
    const auto [rss, peak] = MemoryOf(phonePid);
    const double wall = std::chrono::duration<double>(phoneEnd->at - phoneStart->at).count();
    const double phoneCpu = (phoneEnd->seconds - phoneStart->seconds) / wall;
    const double bobCpu = (bobEnd->seconds - bobStart->seconds) / wall;
    std::printf("after %.0f s of the call\n", wall);
    const auto earAtEnd = LoopDelays(pulse, kEarLoop, click);
    const auto mouthAtEnd = LoopDelays(pulse, kMouthLoop, click);
    Report("  mouth-to-ear, bob to the phone", earAtEnd);
    Report("  mouth-to-ear, the phone to bob", mouthAtEnd);
    std::printf("  CPU of a core: phone %.4f, baresip %.4f, ratio %.2f (at most 0.75)\n", phoneCpu, bobCpu,
                bobCpu > 0 ? phoneCpu / bobCpu : 0.0);
    std::printf("  phone resident: %.1f MiB, peak %.1f MiB (at most 32)\n", static_cast<double>(rss) / 1024.0,
                static_cast<double>(peak) / 1024.0);

    using ringwell::bench::TableRow;
    TableRow("CPU in a call", phoneCpu, bobCpu, "of a core", 4);
    TableRow("memory in a call", static_cast<double>(rss) / 1024.0,
             static_cast<double>(MemoryOf(bobPid).first) / 1024.0, "MiB resident", 1);
    TableRow("mouth-to-ear, baresip to Ringwell, at 10 s", Returned(earAtStart), "-", "ms");
    TableRow("mouth-to-ear, Ringwell to baresip, at 10 s", Returned(mouthAtStart), "-", "ms");
    const std::string atEnd = "at " + std::to_string(static_cast<int>(wall)) + " s";
    TableRow("mouth-to-ear, baresip to Ringwell, " + atEnd, Returned(earAtEnd), "-", "ms");
    TableRow("mouth-to-ear, Ringwell to baresip, " + atEnd, Returned(mouthAtEnd), "-", "ms");

    bob.Command("hangup");
    bob.WaitForEvent("CALL_CLOSED", kCallBound);
    phone.Process().Stop(SIGTERM, kPhoneCloseBound);
    return 0;
}

}  // namespace
}  // namespace ringwell::testing

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    return ringwell::testing::Run(std::max(seconds, 20));
}
