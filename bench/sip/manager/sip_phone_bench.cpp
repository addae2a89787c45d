// The running phone measured from outside, beside another user agent in the same run: how long it takes
// from its start until it is registered with a local registrar, how many OPTIONS a loopback flood of
// strangers gets answered each second, and whether its memory returns to its level once the flood's dialogs
// have expired, and once 1,000 calls that rang and were given up have gone. Everything runs on the loopback
// of a network namespace of the run's own, so no packet leaves the machine.
//
//   sip_phone_bench [requests]        (10000 by default)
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
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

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
constexpr int kStarts = 5;
constexpr std::size_t kCalls = 1000;
// The phone forgets an idle stranger's dialog 10 s after its last message; a little more for its timer.
constexpr auto kExpiry = std::chrono::seconds(13);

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

// Waits until the peer answers a probe.
bool Answers(std::uint16_t port) {
    Udp socket(kFloodPort);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    for (std::size_t n = 0; Clock::now() < deadline; ++n) {
        socket.SendTo(Options(900000000 + n, port), Loopback(port));
        if (socket.Receive(200)) return true;
    }
    return false;
}

std::string PhoneFolder(const std::filesystem::path& home) {
    const auto folder = home / "ringwell";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    std::ofstream(folder / "Tessel.ini") << "[general]\nDisplayName=Alice\nUsername=alice\nDomain=127.0.0.1\n"
                                         << "ProxyServer=127.0.0.1:" << kRegistrarPort << "\nPassword=x\n"
                                         << "[hosts]\nListenSIPPort=" << kPhonePort << "\n";
    return "XDG_CONFIG_HOME=" + home.string();
}

// Floods of strangers, each followed by the wait in which their dialogs expire; then a flood small enough
// that every stranger is taken in. Memory is at its level when the rounds stop adding to it.
void FloodRounds(const char* who, pid_t pid, std::uint16_t port, std::size_t requests) {
    constexpr int kRounds = 3;
    constexpr std::size_t kWithinBound = 400;
    std::string memory = std::to_string(ResidentKib(pid));
    Flood first;
    for (int round = 0; round < kRounds; ++round) {
        const Flood flood = RunFlood(port, requests, static_cast<std::size_t>(round) * requests);
        if (round == 0) first = flood;
        std::this_thread::sleep_for(kExpiry);
        memory += " -> " + std::to_string(ResidentKib(pid));
    }
    const Flood small = RunFlood(port, kWithinBound, 100000000);
    for (const Flood* f : {static_cast<const Flood*>(&first), &small}) {
        std::string mix;
        for (const auto& [status, n] : f->statuses)
            mix += " " + std::to_string(n) + "x" + std::to_string(status);
        std::printf("%-9s OPTIONS answered: %zu of %zu in %.3f s = %.0f/s (%s )\n", who, f->answered, f->sent,
                    f->seconds, static_cast<double>(f->answered) / f->seconds, mix.c_str());
    }
    std::printf("%-9s resident memory, KiB: %s (before, then %lld s after each flood of %zu)\n", who,
                memory.c_str(), static_cast<long long>(kExpiry.count()), requests);
}

// Calls that ring and are given up: INVITE, the ringing, CANCEL, the 487 and its ACK, one after another and
// paced below the phone's bound on strangers' dialogs. Each takes a line, a media session and a dialog, and
// leaves them behind to expire. A call refused at once (its line not yet free) is acknowledged and counted.
struct Calls {
    std::size_t placed = 0;
    std::size_t rung = 0;
    std::size_t refused = 0;
    double seconds = 0;
};

Calls RunCalls(std::uint16_t port, std::size_t count) {
    constexpr auto kStepBound = std::chrono::seconds(3);
    constexpr auto kPace = std::chrono::milliseconds(25);
    const std::string sdp =
        "v=0\r\no=flood 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
        "m=audio 40000 RTP/AVP 0 8\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n";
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
                if (!answer || Header(*answer, "Call-ID") != id) continue;
                const int status = std::atoi(answer->c_str() + 8);
                if (status >= low && Header(*answer, "CSeq").find("INVITE") != std::string::npos)
                    return std::make_pair(status, Header(*answer, "To"));
            }
            return std::nullopt;
        };
        auto got = await(180);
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

// A round of calls, then the wait in which an ended line's record lingers and goes.
void CallRounds(const char* who, pid_t pid, std::uint16_t port, std::size_t count) {
    constexpr int kRounds = 2;
    constexpr auto kLinger = std::chrono::seconds(65);
    std::string memory = std::to_string(ResidentKib(pid));
    for (int round = 0; round < kRounds; ++round) {
        const Calls calls = RunCalls(port, count);
        std::printf("%-9s calls: %zu placed in %.1f s, %zu rung and given up, %zu refused at once\n", who,
                    calls.placed, calls.seconds, calls.rung, calls.refused);
        std::this_thread::sleep_for(kLinger);
        memory += " -> " + std::to_string(ResidentKib(pid));
    }
    std::printf("%-9s resident memory, KiB: %s (before, then %lld s after each %zu calls)\n", who,
                memory.c_str(), static_cast<long long>(kLinger.count()), count);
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
    const auto home =
        std::filesystem::temp_directory_path() / ("ringwell-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    const std::vector<std::string> phoneEnv = {PhoneFolder(home), "DISPLAY=", "WAYLAND_DISPLAY="};
    Registrar registrar;
    if (!registrar.Ready()) {
        std::fprintf(stderr, "the registrar's port is taken\n");
        return 1;
    }

    // Start to registered, several times; the median.
    std::vector<double> starts;
    for (int i = 0; i < kStarts; ++i) {
        registrar.Forget();
        const auto began = Clock::now();
        Program phone({RINGWELL_PROGRAM, "-headless"}, phoneEnv);
        while (registrar.RegisteredAt() == 0 && Clock::now() - began < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (registrar.RegisteredAt() == 0) {
            std::fprintf(stderr, "the phone did not register\n");
            return 1;
        }
        starts.push_back(static_cast<double>(registrar.RegisteredAt() - began.time_since_epoch().count()) /
                         1e6);
    }
    std::sort(starts.begin(), starts.end());
    std::printf("ringwell  start to registered: median %.0f ms (%.0f to %.0f ms over %d starts)\n",
                starts[starts.size() / 2], starts.front(), starts.back(), kStarts);

    {
        Program phone({RINGWELL_PROGRAM, "-headless"}, phoneEnv);
        if (!Answers(kPhonePort)) {
            std::fprintf(stderr, "the phone does not answer\n");
            return 1;
        }
        std::this_thread::sleep_for(kExpiry);  // the probes' dialogs are gone
        FloodRounds("ringwell", phone.Pid(), kPhonePort, requests);
        CallRounds("ringwell", phone.Pid(), kPhonePort, kCalls);
    }

    if (!std::filesystem::exists(kBaresipModules)) {
        std::printf("baresip   not installed: no reference in this run\n");
    } else {
        const auto folder = home / "baresip";
        std::filesystem::create_directories(folder);
        // An account that never registers, so that the OPTIONS find a user agent to answer them.
        std::ofstream(folder / "accounts") << "<sip:alice@127.0.0.1>;regint=0\n";
        std::ofstream(folder / "contacts") << "";
        std::ofstream(folder / "config")
            << "poll_method epoll\nsip_listen 127.0.0.1:" << kAgentPort << "\nmodule_path " << kBaresipModules
            << "\nmodule g711.so\nmodule_app account.so\n";
        Program agent({"baresip", "-f", folder.string()}, {"HOME=" + folder.string()});
        if (!Answers(kAgentPort)) {
            std::printf("baresip   did not answer: no reference in this run\n");
        } else {
            std::this_thread::sleep_for(kExpiry);
            FloodRounds("baresip", agent.Pid(), kAgentPort, requests);
            CallRounds("baresip", agent.Pid(), kAgentPort, kCalls);
        }
    }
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
    for (auto& a : args) exec.push_back(a.data());
    exec.push_back(nullptr);
    ::execvp("unshare", exec.data());
    std::perror("unshare");
    return 1;
}
