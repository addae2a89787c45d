// The running phone measured from outside, beside another user agent measured the same way in the same
// run: how long it takes from its start until it is registered with a local registrar; what it costs while
// it is registered and left alone (CPU, resident memory, and how often its threads are woken); how soon an
// INVITE is first answered, over 1,000 calls that ring and are given up, and whether its memory returns to
// its level once they have gone; how soon a call is answered when the agent answers every call itself; how
// many OPTIONS a loopback flood of strangers gets answered each second, and whether its memory returns to its
// level once what the flood left has expired; how many strangers' OPTIONS it answers each second when each is
// sent once the last was answered; and the longest wait between answers to a steady stream of OPTIONS while
// strangers name hosts that the name server, a socket of the run's own, never answers for. Everything runs on
// the loopback of a network namespace of the run's own, so no packet leaves the machine. The figures of both
// agents end the output as rows of the table that scripts/bench prints.
//
//   sip_phone_bench [requests]        (10000 by default)
//
// With RINGWELL_BENCH_QUICK set, it takes about two minutes instead of ten: fewer starts, a shorter idle
// window, one flood and 200 calls.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "support/table_row.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using ringwell::bench::kNotMeasured;
using ringwell::bench::TableRow;

constexpr const char* kInsideMark = "RINGWELL_BENCH_NAMESPACE";
constexpr const char* kBaresipModules = "/usr/lib/baresip/modules";
constexpr std::uint16_t kRegistrarPort = 5060;
constexpr std::uint16_t kPhonePort = 5070;
constexpr std::uint16_t kAgentPort = 5080;
constexpr std::uint16_t kFloodPort = 5090;
// Requests in flight at once: enough to keep the peer busy, few enough that no socket buffer overflows.
constexpr std::size_t kWindow = 32;
// A request whose answer is lost is given up after this long.
constexpr auto kAnswerBound = std::chrono::seconds(5);
// The phone forgets an idle stranger's dialog 10 s after its last message; a little more for its timer.
// (Its answers to strangers' OPTIONS, which hold no dialog, stay 32 s: the memory read after this wait
// still holds those of the last flood, at most 2,048.)
constexpr auto kExpiry = std::chrono::seconds(13);
// A flood small enough that the phone takes in every stranger of it.
constexpr std::size_t kWithinBound = 400;
// The name server that both agents are given, which takes every question and answers none; and the ports
// of the steady stream and of the requests that name hosts only it could answer for.
constexpr std::uint16_t kSilentDnsPort = 53;
constexpr std::uint16_t kSteadyPort = 5091;
constexpr std::uint16_t kSlowNamePort = 5092;

// A UDP socket on the loopback.
class Udp {
  public:
    explicit Udp(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int size = 1 << 21;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    Udp(const Udp&) = delete;
    Udp& operator=(const Udp&) = delete;
    ~Udp() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] bool Ready() const { return fd_ >= 0; }

    void SendTo(const std::string& text, const sockaddr_in& to) const {
        ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // One datagram, or nothing within the wait.
    std::optional<std::string> Receive(int waitMs, sockaddr_in* from = nullptr) const {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, waitMs) <= 0) return std::nullopt;
        char block[65536];
        sockaddr_in source{};
        socklen_t length = sizeof source;
        const ssize_t got =
            ::recvfrom(fd_, block, sizeof block, 0, reinterpret_cast<sockaddr*>(&source), &length);
        if (got <= 0) return std::nullopt;
        if (from != nullptr) *from = source;
        return std::string(block, static_cast<std::size_t>(got));
    }

  private:
    int fd_ = -1;
};

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return at;
}

// The value of the first header of that name (case as written by the phones measured here).
std::string Header(const std::string& message, const std::string& name) {
    for (std::size_t at = message.find("\r\n"); at != std::string::npos; at = message.find("\r\n", at + 2)) {
        const std::size_t start = at + 2;
        if (message.compare(start, name.size(), name) == 0 && message.size() > start + name.size() &&
            message[start + name.size()] == ':') {
            std::size_t value = start + name.size() + 1;
            while (value < message.size() && message[value] == ' ') ++value;
            return message.substr(value, message.find("\r\n", value) - value);
        }
    }
    return {};
}

std::vector<std::string> Headers(const std::string& message, const std::string& name) {
    std::vector<std::string> values;
    for (std::size_t at = message.find("\r\n"); at != std::string::npos; at = message.find("\r\n", at + 2)) {
        const std::size_t start = at + 2;
        if (message.compare(start, name.size() + 1, name + ":") == 0) {
            std::size_t value = start + name.size() + 1;
            while (value < message.size() && message[value] == ' ') ++value;
            values.push_back(message.substr(value, message.find("\r\n", value) - value));
        }
    }
    return values;
}

// A program started with the environment entries added; its end brought about by its pid only.
class Program {
  public:
    Program(std::vector<std::string> argv, const std::vector<std::string>& extra) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() { Stop(); }

    [[nodiscard]] pid_t Pid() const { return pid_; }
    // Asks it to end, and kills it if it has not within a few seconds.
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

// Resident memory of a process, in KiB.
long ResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// A registrar that grants every binding, and notes when it first did.
class Registrar {
  public:
    Registrar() : socket_(kRegistrarPort) {
        thread_ = std::thread([this] { Run(); });
    }
    Registrar(const Registrar&) = delete;
    Registrar& operator=(const Registrar&) = delete;
    ~Registrar() {
        stop_ = true;
        thread_.join();
    }
    [[nodiscard]] bool Ready() const { return socket_.Ready(); }
    void Forget() { registeredAt_ = 0; }
    // Nanoseconds of the steady clock when a binding was first granted since Forget(); 0 until then.
    [[nodiscard]] long long RegisteredAt() const { return registeredAt_; }

  private:
    void Run() {
        while (!stop_) {
            sockaddr_in from{};
            const auto request = socket_.Receive(50, &from);
            if (!request || request->rfind("REGISTER ", 0) != 0) continue;
            std::string answer = "SIP/2.0 200 OK\r\n";
            for (const auto& via : Headers(*request, "Via")) answer += "Via: " + via + "\r\n";
            answer += "From: " + Header(*request, "From") + "\r\n";
            answer += "To: " + Header(*request, "To") + ";tag=registrar\r\n";
            answer += "Call-ID: " + Header(*request, "Call-ID") + "\r\n";
            answer += "CSeq: " + Header(*request, "CSeq") + "\r\n";
            const std::string expires = Header(*request, "Expires");
            const std::string contact = Header(*request, "Contact");
            if (!contact.empty())
                answer += "Contact: " + contact + ";expires=" + (expires.empty() ? "3600" : expires) + "\r\n";
            answer += "Content-Length: 0\r\n\r\n";
            socket_.SendTo(answer, from);
            if (expires != "0" && registeredAt_ == 0) registeredAt_ = Clock::now().time_since_epoch().count();
        }
    }

    Udp socket_;
    std::atomic<bool> stop_{false};
    std::atomic<long long> registeredAt_{0};
    std::thread thread_;
};

struct Flood {
    std::size_t sent = 0;
    std::size_t answered = 0;
    std::map<int, std::size_t> statuses;
    double seconds = 0;
};

std::string Options(std::size_t n, std::uint16_t port) {
    const std::string id = std::to_string(n);
    return "OPTIONS sip:alice@127.0.0.1:" + std::to_string(port) + " SIP/2.0\r\n" +
           "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(kFloodPort) + ";branch=z9hG4bKflood" + id +
           ";rport\r\n" + "Max-Forwards: 70\r\nFrom: <sip:flood@127.0.0.1>;tag=f" + id +
           "\r\nTo: <sip:alice@127.0.0.1>\r\n" + "Call-ID: flood-" + id +
           "@127.0.0.1\r\nCSeq: 1 OPTIONS\r\nAccept: application/sdp\r\n" + "Content-Length: 0\r\n\r\n";
}

// Strangers' OPTIONS, each of a Call-ID of its own, kept `kWindow` in flight; every answer counts.
Flood RunFlood(std::uint16_t port, std::size_t count, std::size_t base) {
    Udp socket(kFloodPort);
    Flood flood;
    std::map<std::string, Clock::time_point> open;
    const sockaddr_in to = Loopback(port);
    const auto start = Clock::now();
    while (flood.sent < count || !open.empty()) {
        while (flood.sent < count && open.size() < kWindow) {
            const std::size_t n = base + flood.sent++;
            socket.SendTo(Options(n, port), to);
            open.emplace("flood-" + std::to_string(n) + "@127.0.0.1", Clock::now());
        }
        if (const auto answer = socket.Receive(100)) {
            if (open.erase(Header(*answer, "Call-ID")) == 1) {
                ++flood.answered;
                ++flood.statuses[std::atoi(answer->c_str() + 8)];
            }
        }
        const auto now = Clock::now();
        std::erase_if(open, [now](const auto& entry) { return now - entry.second > kAnswerBound; });
    }
    flood.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return flood;
}

// An OPTIONS whose Via names a fresh host by maddr, which a response would go to.
std::string SlowNameOptions(std::size_t n, std::uint16_t port) {
    const std::string id = std::to_string(n);
    return "OPTIONS sip:alice@127.0.0.1:" + std::to_string(port) +
           " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(kSlowNamePort) + ";branch=z9hG4bKslow" +
           id + ";maddr=h" + id + ".slow.invalid\r\nMax-Forwards: 70\r\nFrom: <sip:slow@127.0.0.1>;tag=s" +
           id + "\r\nTo: <sip:alice@127.0.0.1>\r\nCall-ID: slow-" + id +
           "@127.0.0.1\r\nCSeq: 1 OPTIONS\r\nContact: <sip:slow@h" + id +
           ".slow.invalid>\r\nContent-Length: 0\r\n\r\n";
}

// A steady OPTIONS every 20 ms while a request naming a slow host arrives every 100 ms: the longest time,
// in ms, that the steady stream went without an answer.
double LongestAnswerGap(const char* who, std::uint16_t port, std::chrono::seconds length) {
    Udp steady(kSteadyPort);
    Udp slow(kSlowNamePort);
    if (!steady.Ready() || !slow.Ready()) return kNotMeasured;
    const sockaddr_in to = Loopback(port);
    const auto start = Clock::now();
    auto lastAnswer = start;
    auto nextSteady = start;
    auto nextSlow = start;
    double longest = 0;
    std::size_t sent = 0;
    std::size_t answered = 0;
    std::size_t named = 0;
    while (Clock::now() - start < length) {
        const auto now = Clock::now();
        if (now >= nextSteady) {
            steady.SendTo(Options(300000000 + sent++, port), to);
            nextSteady += std::chrono::milliseconds(20);
        }
        if (now >= nextSlow) {
            slow.SendTo(SlowNameOptions(named++, port), to);
            nextSlow += std::chrono::milliseconds(100);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::min(nextSteady, nextSlow) - Clock::now());
        if (const auto answer = steady.Receive(static_cast<int>(std::max<long long>(wait.count(), 0)) + 1)) {
            if (answer->rfind("SIP/2.0 ", 0) != 0) continue;
            const auto at = Clock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(at - lastAnswer).count());
            lastAnswer = at;
            ++answered;
        }
    }
    longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - lastAnswer).count());
    std::printf("%-9s steady OPTIONS beside %zu slow names: %zu of %zu answered, longest gap %.0f ms\n", who,
                named, answered, sent, longest);
    return longest;
}

// The phone's folder; with `answering`, it answers every call itself, at once.
//
// Its media ports then start at 7000: on the loopback's address the NAT detection's first socket takes the
// derived port 6001, which the first call's RTCP would ask for at the default 6000, and the call would wait
// for the pause after a failed bind. baresip takes its ports from elsewhere.
constexpr const char* kAnswering =
    "ListenRTTPBasePort=7000\n[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=0\n";

std::string PhoneFolder(const std::filesystem::path& home, bool answering = false) {
    const auto folder = home / "ringwell";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    std::ofstream(folder / "Tessel.ini") << "[general]\nDisplayName=Alice\nUsername=alice\nDomain=127.0.0.1\n"
                                         << "ProxyServer=127.0.0.1:" << kRegistrarPort << "\nPassword=x\n"
                                         << "[DNS]\nPrimaryDNSServer=127.0.0.1\n"
                                         << "[hosts]\nListenSIPPort=" << kPhonePort << "\n"
                                         << (answering ? kAnswering : "");
    return "XDG_CONFIG_HOME=" + home.string();
}

// The agent's folder: an account that registers with the registrar, and no sound modules; with
// `answering`, it answers every call itself, at once.
std::string AgentFolder(const std::filesystem::path& home, bool answering = false) {
    const auto folder = home / "baresip";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "accounts") << "<sip:alice@127.0.0.1:" << kRegistrarPort << ">;auth_pass=x"
                                       << (answering ? ";answermode=auto" : "") << "\n";
    std::ofstream(folder / "contacts") << "";
    std::ofstream(folder / "config") << "poll_method epoll\ndns_server 127.0.0.1:" << kSilentDnsPort
                                     << "\nsip_listen 127.0.0.1:" << kAgentPort << "\nmodule_path "
                                     << kBaresipModules << "\nmodule g711.so\nmodule_app account.so\n";
    return folder.string();
}

// How long the slow parts take: the full run by default, a quick one with RINGWELL_BENCH_QUICK set.
struct Pace {
    int starts = 5;
    std::chrono::seconds idle{60};
    int floodRounds = 3;
    int callRounds = 2;
    std::size_t calls = 1000;
    // An ended line's record lingers a minute, and memory is read once it has gone (in a quick run, before).
    std::chrono::seconds linger{65};
    std::chrono::seconds oneAtATime{10};
    std::chrono::seconds slowNames{10};
    int answered = 20;
};

Pace PaceOfRun() {
    const char* quick = std::getenv("RINGWELL_BENCH_QUICK");
    if (quick == nullptr || *quick == '\0' || std::string(quick) == "0") return {};
    return {.starts = 3,
            .idle = std::chrono::seconds(15),
            .floodRounds = 1,
            .callRounds = 1,
            .calls = 200,
            .linger = std::chrono::seconds(15),
            .oneAtATime = std::chrono::seconds(5),
            .slowNames = std::chrono::seconds(5),
            .answered = 8};
}

struct Rates {
    double flood = kNotMeasured;       // answers per second to the first flood, whatever their status
    double small = kNotMeasured;       // to the small flood
    double oneAtATime = kNotMeasured;  // 200s per second to OPTIONS sent each once the last was answered
};

// Strangers' OPTIONS, each of a Call-ID of its own, the next sent once the last is answered, for the
// length of time: how many new strangers a phone answers each second when they come one by one, where a
// flood shows how many it answers at once.
Flood RunOneAtATime(std::uint16_t port, std::chrono::seconds length, std::size_t base) {
    Udp socket(kFloodPort);
    Flood flood;
    const sockaddr_in to = Loopback(port);
    const auto start = Clock::now();
    while (Clock::now() - start < length) {
        const std::size_t n = base + flood.sent++;
        const std::string id = "flood-" + std::to_string(n) + "@127.0.0.1";
        socket.SendTo(Options(n, port), to);
        const auto deadline = Clock::now() + kAnswerBound;
        while (Clock::now() < deadline) {
            const auto answer = socket.Receive(100);
            if (!answer || Header(*answer, "Call-ID") != id) continue;
            ++flood.answered;
            ++flood.statuses[std::atoi(answer->c_str() + 8)];
            break;
        }
    }
    flood.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return flood;
}

double Rate(const Flood& flood) {
    return flood.seconds > 0 ? static_cast<double>(flood.answered) / flood.seconds : kNotMeasured;
}

// Only a 200 answers an OPTIONS: one refused for want of room turns the stranger away.
double AcceptedRate(const Flood& flood) {
    const auto ok = flood.statuses.find(200);
    if (flood.seconds <= 0) return kNotMeasured;
    return ok == flood.statuses.end() ? 0 : static_cast<double>(ok->second) / flood.seconds;
}

// Floods of strangers, each followed by the wait in which their dialogs expire; then a flood small enough
// that every stranger is taken in. Memory is at its level when the rounds stop adding to it.
Rates FloodRounds(const char* who, pid_t pid, std::uint16_t port, std::size_t requests, const Pace& pace) {
    std::string memory = std::to_string(ResidentKib(pid));
    Flood first;
    for (int round = 0; round < pace.floodRounds; ++round) {
        const Flood flood = RunFlood(port, requests, static_cast<std::size_t>(round) * requests);
        if (round == 0) first = flood;
        std::this_thread::sleep_for(kExpiry);
        memory += " -> " + std::to_string(ResidentKib(pid));
    }
    const Flood small = RunFlood(port, kWithinBound, 100000000);
    const Flood single = RunOneAtATime(port, pace.oneAtATime, 200000000);
    for (const Flood* f : {static_cast<const Flood*>(&first), &small, &single}) {
        std::string mix;
        for (const auto& [status, n] : f->statuses)
            mix += " " + std::to_string(n) + "x" + std::to_string(status);
        std::printf("%-9s OPTIONS answered: %zu of %zu in %.3f s = %.0f/s (%s )\n", who, f->answered, f->sent,
                    f->seconds, Rate(*f), mix.c_str());
    }
    std::printf("%-9s resident memory, KiB: %s (before, then %lld s after each flood of %zu)\n", who,
                memory.c_str(), static_cast<long long>(kExpiry.count()), requests);
    return {.flood = Rate(first), .small = Rate(small), .oneAtATime = AcceptedRate(single)};
}

// Calls that ring and are given up: INVITE, the ringing, CANCEL, the 487 and its ACK, one after another and
// paced below the phone's bound on strangers' dialogs. Each takes a line, a media session and a dialog, and
// leaves them behind to expire. A call refused at once (its line not yet free) is acknowledged and counted.
// The time from each INVITE to its first response, whatever its status, is kept.
struct Calls {
    std::size_t placed = 0;
    std::size_t rung = 0;
    std::size_t refused = 0;
    double seconds = 0;
    std::vector<double> firstResponseMs;
    std::map<int, std::size_t> firstStatuses;
};

// How long a call waits for each answer, and the offer of every call placed here.
constexpr auto kStepBound = std::chrono::seconds(3);
constexpr const char* kCallerSdp =
    "v=0\r\no=caller 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 40000 RTP/AVP 0 8\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n";

Calls RunCalls(std::uint16_t port, std::size_t count) {
    constexpr auto kPace = std::chrono::milliseconds(25);
    const std::string sdp = kCallerSdp;
    Udp socket(kFloodPort);
    const sockaddr_in to = Loopback(port);
    Calls calls;
    const auto start = Clock::now();
    for (std::size_t n = 0; n < count; ++n) {
        std::this_thread::sleep_until(start + kPace * n);
        const std::string id = "call-" + std::to_string(n) + "@127.0.0.1";
        const std::string common = "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(kFloodPort) +
                                   ";branch=z9hG4bKcall" + std::to_string(n) +
                                   ";rport\r\nMax-Forwards: 70\r\n" + "From: <sip:caller@127.0.0.1>;tag=c" +
                                   std::to_string(n) + "\r\n";
        const std::string uri = "sip:alice@127.0.0.1:" + std::to_string(port);
        const auto sentAt = Clock::now();
        std::optional<Clock::time_point> firstAt;
        socket.SendTo(
            "INVITE " + uri + " SIP/2.0\r\n" + common + "To: <sip:alice@127.0.0.1>\r\nCall-ID: " + id +
                "\r\nCSeq: 1 INVITE\r\nContact: <sip:caller@127.0.0.1:" + std::to_string(kFloodPort) +
                ">\r\nContent-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) +
                "\r\n\r\n" + sdp,
            to);
        ++calls.placed;
        // The next response of the call to its INVITE at or above the status: its status and its To.
        const auto await = [&](int low) -> std::optional<std::pair<int, std::string>> {
            const auto deadline = Clock::now() + kStepBound;
            while (Clock::now() < deadline) {
                const auto answer = socket.Receive(50);
                if (!answer || Header(*answer, "Call-ID") != id ||
                    Header(*answer, "CSeq").find("INVITE") == std::string::npos)
                    continue;
                const int status = std::atoi(answer->c_str() + 8);
                if (!firstAt) {
                    firstAt = Clock::now();
                    ++calls.firstStatuses[status];
                }
                if (status >= low) return std::make_pair(status, Header(*answer, "To"));
            }
            return std::nullopt;
        };
        auto got = await(180);
        if (firstAt)
            calls.firstResponseMs.push_back(
                std::chrono::duration<double, std::milli>(*firstAt - sentAt).count());
        // A peer that answers nothing is not measured further.
        if (!got) break;
        if (got->first < 200) {
            socket.SendTo("CANCEL " + uri + " SIP/2.0\r\n" + common +
                              "To: <sip:alice@127.0.0.1>\r\nCall-ID: " + id +
                              "\r\nCSeq: 1 CANCEL\r\nContent-Length: 0\r\n\r\n",
                          to);
            got = await(300);
            if (!got) break;
            ++calls.rung;
        } else {
            ++calls.refused;
        }
        socket.SendTo("ACK " + uri + " SIP/2.0\r\n" + common + "To: " + got->second + "\r\nCall-ID: " + id +
                          "\r\nCSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n",
                      to);
    }
    calls.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return calls;
}

// Calls that the agent answers itself: INVITE, its 200, the ACK, then BYE and its 200, one after another.
// The time from each INVITE to its 200, in ms.
std::vector<double> RunAnsweredCalls(std::uint16_t port, int count) {
    const std::string sdp = kCallerSdp;
    Udp socket(kFloodPort);
    const sockaddr_in to = Loopback(port);
    std::vector<double> answeredMs;
    for (int n = 0; n < count; ++n) {
        const std::string id = "answered-" + std::to_string(n) + "@127.0.0.1";
        const std::string uri = "sip:alice@127.0.0.1:" + std::to_string(port);
        const auto via = [&](const std::string& branch) {
            return "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(kFloodPort) + ";branch=z9hG4bK" + branch +
                   std::to_string(n) + ";rport\r\nMax-Forwards: 70\r\nFrom: <sip:caller@127.0.0.1>;tag=a" +
                   std::to_string(n) + "\r\n";
        };
        // The 200 of the call to the method: its To, or nothing within the bound.
        const auto await = [&](const std::string& method) -> std::optional<std::string> {
            const auto deadline = Clock::now() + kStepBound;
            while (Clock::now() < deadline) {
                const auto answer = socket.Receive(50);
                if (!answer || Header(*answer, "Call-ID") != id ||
                    Header(*answer, "CSeq").find(method) == std::string::npos)
                    continue;
                if (std::atoi(answer->c_str() + 8) == 200) return Header(*answer, "To");
            }
            return std::nullopt;
        };
        const auto sentAt = Clock::now();
        socket.SendTo(
            "INVITE " + uri + " SIP/2.0\r\n" + via("answered") + "To: <sip:alice@127.0.0.1>\r\nCall-ID: " +
                id + "\r\nCSeq: 1 INVITE\r\nContact: <sip:caller@127.0.0.1:" + std::to_string(kFloodPort) +
                ">\r\nContent-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) +
                "\r\n\r\n" + sdp,
            to);
        const auto to200 = await("INVITE");
        if (!to200) break;
        answeredMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count());
        socket.SendTo("ACK " + uri + " SIP/2.0\r\n" + via("ack") + "To: " + *to200 + "\r\nCall-ID: " + id +
                          "\r\nCSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n",
                      to);
        socket.SendTo("BYE " + uri + " SIP/2.0\r\n" + via("bye") + "To: " + *to200 + "\r\nCall-ID: " + id +
                          "\r\nCSeq: 2 BYE\r\nContent-Length: 0\r\n\r\n",
                      to);
        if (!await("BYE")) break;
    }
    return answeredMs;
}

// The value at the fraction of the sorted figures (0.5 the median); not measured when there are none.
double Quantile(std::vector<double> values, double fraction) {
    if (values.empty()) return kNotMeasured;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Rounds of calls, each followed by the wait in which an ended line's record lingers and goes. Gives the
// median time to the first response of the first round's INVITEs.
double CallRounds(const char* who, pid_t pid, std::uint16_t port, const Pace& pace) {
    std::string memory = std::to_string(ResidentKib(pid));
    double firstResponse = kNotMeasured;
    for (int round = 0; round < pace.callRounds; ++round) {
        const Calls calls = RunCalls(port, pace.calls);
        std::printf("%-9s calls: %zu placed in %.1f s, %zu rung and given up, %zu refused at once\n", who,
                    calls.placed, calls.seconds, calls.rung, calls.refused);
        if (round == 0) {
            firstResponse = Quantile(calls.firstResponseMs, 0.5);
            std::string mix;
            for (const auto& [status, n] : calls.firstStatuses)
                mix += " " + std::to_string(n) + "x" + std::to_string(status);
            std::printf(
                "%-9s first response to an INVITE: median %.2f ms, 90%% within %.2f ms, most %.2f ms (%s )\n",
                who, firstResponse, Quantile(calls.firstResponseMs, 0.9),
                Quantile(calls.firstResponseMs, 1.0), mix.c_str());
        }
        std::this_thread::sleep_for(pace.linger);
        memory += " -> " + std::to_string(ResidentKib(pid));
    }
    std::printf("%-9s resident memory, KiB: %s (before, then %lld s after each %zu calls)\n", who,
                memory.c_str(), static_cast<long long>(pace.linger.count()), pace.calls);
    return firstResponse;
}

// CPU time spent so far by all of a process's threads, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text) || text.rfind(')') == std::string::npos) return kNotMeasured;
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th of them.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i) {
        if (i == 12 || i == 13) ticks += std::strtod(field.c_str(), nullptr);
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A thread's context switches, voluntary and not: each is a time the thread was woken or put aside.
struct Switches {
    std::string name;
    long long count = 0;
};

// The switches of each of a process's threads, by thread id, so in the order they were started.
std::map<long, Switches> SwitchesByThread(pid_t pid) {
    std::map<long, Switches> threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(
             "/proc/" + std::to_string(pid) + "/task", std::filesystem::directory_options::none, error)) {
        std::ifstream status(task.path() / "status");
        Switches switches;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Name:", 0) == 0) switches.name = line.substr(line.find_first_not_of(" \t", 5));
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                switches.count += std::strtoll(line.c_str() + line.find(':') + 1, nullptr, 10);
        }
        threads[std::strtol(task.path().filename().c_str(), nullptr, 10)] = switches;
    }
    return threads;
}

struct Idle {
    double cpu = kNotMeasured;      // of one core
    double mib = kNotMeasured;      // resident at the window's end
    double wakeups = kNotMeasured;  // context switches per second, summed over the threads
};

// The process left alone over the window, registered and with no call. A thread that starts within the
// window counts from zero; one that ends is counted no further.
Idle MeasureIdle(const char* who, pid_t pid, std::chrono::seconds window) {
    const auto before = SwitchesByThread(pid);
    const double cpuBefore = CpuSeconds(pid);
    const auto began = Clock::now();
    std::this_thread::sleep_for(window);
    const double cpuAfter = CpuSeconds(pid);
    const auto after = SwitchesByThread(pid);
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    long long switches = 0;
    // The threads that woke most, by name and place in the order of starting: where the wake-ups go.
    std::vector<std::pair<long long, std::string>> busiest;
    int place = 0;
    for (const auto& [thread, now] : after) {
        const auto earlier = before.find(thread);
        const long long count = now.count - (earlier == before.end() ? 0 : earlier->second.count);
        switches += count;
        ++place;
        if (count > 0) busiest.emplace_back(count, now.name + "#" + std::to_string(place));
    }
    std::sort(busiest.rbegin(), busiest.rend());
    Idle idle;
    idle.cpu = (cpuAfter - cpuBefore) / seconds;
    idle.mib = static_cast<double>(ResidentKib(pid)) / 1024.0;
    idle.wakeups = static_cast<double>(switches) / seconds;
    std::printf(
        "%-9s idle over %.0f s: CPU %.4f of a core, %.1f wake-ups/s over %zu threads, resident %.1f MiB\n",
        who, seconds, idle.cpu, idle.wakeups, after.size(), idle.mib);
    std::string most;
    for (std::size_t i = 0; i < busiest.size() && i < 5; ++i) {
        char entry[96];
        std::snprintf(entry, sizeof entry, " %s %.1f/s", busiest[i].second.c_str(),
                      static_cast<double>(busiest[i].first) / seconds);
        most += entry;
    }
    if (!most.empty()) std::printf("%-9s idle wake-ups by thread:%s\n", who, most.c_str());
    return idle;
}

// A user agent measured here, started afresh for each start and then once more for the rest.
struct Agent {
    const char* who;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::uint16_t port;
};

struct Figures {
    double registeredMs = kNotMeasured;
    double firstResponseMs = kNotMeasured;
    Rates requests;
    Idle idle;
    double slowNameGapMs = kNotMeasured;
};

// Start to registered, several times, the median; the last start is left running and measured idle, then
// called, then flooded. Nothing when the agent never registers.
std::optional<Figures> MeasureAgent(const Agent& agent, Registrar& registrar, std::size_t requests,
                                    const Pace& pace) {
    // What an agent does just after it registers (its first subscriptions, its caches) is not idling.
    constexpr auto kSettle = std::chrono::seconds(5);
    std::vector<double> starts;
    std::unique_ptr<Program> running;
    for (int i = 0; i < pace.starts; ++i) {
        running.reset();
        registrar.Forget();
        const auto began = Clock::now();
        running = std::make_unique<Program>(agent.argv, agent.env);
        while (registrar.RegisteredAt() == 0 && Clock::now() - began < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (registrar.RegisteredAt() == 0) return std::nullopt;
        starts.push_back(static_cast<double>(registrar.RegisteredAt() - began.time_since_epoch().count()) /
                         1e6);
    }
    Figures figures;
    figures.registeredMs = Quantile(starts, 0.5);
    std::printf("%-9s start to registered: median %.0f ms (%.0f to %.0f ms over %d starts)\n", agent.who,
                figures.registeredMs, Quantile(starts, 0), Quantile(starts, 1), pace.starts);
    std::this_thread::sleep_for(kSettle);
    const pid_t pid = running->Pid();
    figures.idle = MeasureIdle(agent.who, pid, pace.idle);
    // The calls before the floods: a stranger's dialog left by a flood would have a call refused.
    figures.firstResponseMs = CallRounds(agent.who, pid, agent.port, pace);
    figures.requests = FloodRounds(agent.who, pid, agent.port, requests, pace);
    figures.slowNameGapMs = LongestAnswerGap(agent.who, agent.port, pace.slowNames);
    return figures;
}

// The agent started afresh to answer calls itself: the median time from an INVITE to its 200.
double MeasureAnswering(const Agent& agent, Registrar& registrar, const Pace& pace) {
    registrar.Forget();
    const auto began = Clock::now();
    const Program running(agent.argv, agent.env);
    while (registrar.RegisteredAt() == 0 && Clock::now() - began < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (registrar.RegisteredAt() == 0) return kNotMeasured;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto answered = RunAnsweredCalls(agent.port, pace.answered);
    std::printf("%-9s calls answered at once: %zu of %d, median %.1f ms, most %.1f ms\n", agent.who,
                answered.size(), pace.answered, Quantile(answered, 0.5), Quantile(answered, 1.0));
    return Quantile(answered, 0.5);
}

int Measure(std::size_t requests) {
    // Each figure is shown as soon as it is measured, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The loopback carries everything; a veth pair only gives the agents a local address to name.
    if (std::system("ip link set lo up && ip link add v0 type veth peer name v1 && "
                    "ip addr add 10.79.0.1/24 dev v0 && ip link set v0 up && ip link set v1 up") != 0) {
        std::fprintf(stderr, "cannot set the namespace's links up\n");
        return 1;
    }
    const Pace pace = PaceOfRun();
    const auto home =
        std::filesystem::temp_directory_path() / ("ringwell-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    Registrar registrar;
    const Udp silentDns(kSilentDnsPort);
    if (!registrar.Ready() || !silentDns.Ready()) {
        std::fprintf(stderr, "the registrar's or the name server's port is taken\n");
        return 1;
    }

    const Agent phone{"ringwell",
                      {RINGWELL_PROGRAM, "-headless"},
                      {PhoneFolder(home), "DISPLAY=", "WAYLAND_DISPLAY="},
                      kPhonePort};
    const auto ours = MeasureAgent(phone, registrar, requests, pace);
    if (!ours) {
        std::fprintf(stderr, "the phone did not register\n");
        return 1;
    }

    const Agent answeringPhone{"ringwell",
                               {RINGWELL_PROGRAM, "-headless"},
                               {PhoneFolder(home, true), "DISPLAY=", "WAYLAND_DISPLAY="},
                               kPhonePort};
    const double ourAnswer = MeasureAnswering(answeringPhone, registrar, pace);

    std::optional<Figures> theirs;
    double theirAnswer = kNotMeasured;
    if (!std::filesystem::exists(kBaresipModules)) {
        std::printf("baresip   not installed: no reference in this run\n");
    } else {
        const std::string folder = AgentFolder(home);
        const Agent reference{"baresip", {"baresip", "-f", folder}, {"HOME=" + folder}, kAgentPort};
        theirs = MeasureAgent(reference, registrar, requests, pace);
        if (!theirs) std::printf("baresip   did not register: no reference in this run\n");
        const std::string answering = AgentFolder(home, true);
        theirAnswer = MeasureAnswering(
            {"baresip", {"baresip", "-f", answering}, {"HOME=" + answering}, kAgentPort}, registrar, pace);
    }
    const Figures none;
    const Figures& other = theirs ? *theirs : none;
    TableRow("start to registered (median)", ours->registeredMs, other.registeredMs, "ms", 1);
    TableRow("first response to an INVITE (median)", ours->firstResponseMs, other.firstResponseMs, "ms", 2);
    TableRow("call auto-answered, no delay set (median)", ourAnswer, theirAnswer, "ms", 1);
    TableRow("OPTIONS answered, flood of " + std::to_string(requests), ours->requests.flood,
             other.requests.flood, "per second");
    TableRow("OPTIONS answered, " + std::to_string(kWithinBound) + " all taken in", ours->requests.small,
             other.requests.small, "per second");
    TableRow("OPTIONS answered one by one, fresh Call-IDs", ours->requests.oneAtATime,
             other.requests.oneAtATime, "per second");
    TableRow("CPU idle", ours->idle.cpu, other.idle.cpu, "of a core", 4);
    TableRow("memory idle", ours->idle.mib, other.idle.mib, "MiB resident", 1);
    TableRow("idle wake-ups", ours->idle.wakeups, other.idle.wakeups, "per second", 1);
    TableRow("longest answer gap, slow names", ours->slowNameGapMs, other.slowNameGapMs, "ms");

    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t requests = 10000;
    for (int i = 1; i < argc; ++i) {
        // The arguments meant for the other benchmarks are not ours.
        if (std::string(argv[i]).rfind("--", 0) == 0) continue;
        requests = std::strtoul(argv[i], nullptr, 10);
    }
    if (std::getenv(kInsideMark) != nullptr) return Measure(requests);
    // Into a network namespace of the run's own, with only a loopback; a user namespace when not root.
    ::setenv(kInsideMark, "1", 1);
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) {
        std::fprintf(stderr, "cannot find this program's own path\n");
        return 1;
    }
    std::vector<std::string> args = {"unshare", ::geteuid() == 0 ? "-n" : "-rn", "--", self};
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    std::vector<char*> exec;
    exec.reserve(args.size() + 1);
    for (auto& a : args) exec.push_back(a.data());
    exec.push_back(nullptr);
    ::execvp("unshare", exec.data());
    std::perror("unshare");
    return 1;
}
