#include "e2e/support/baresip.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <thread>

namespace ringwell::testing {
namespace {

constexpr const char* kModuleFolder = "/usr/lib/baresip/modules";
constexpr auto kCommandBound = std::chrono::seconds(5);

// The text of a string field of a flat JSON object, or empty; the agent's messages are flat and escape
// only quotes and backslashes in the fields read here.
std::string JsonField(const std::string& message, const std::string& name) {
    const std::string key = "\"" + name + "\":\"";
    const auto at = message.find(key);
    if (at == std::string::npos) return {};
    std::string value;
    for (auto i = at + key.size(); i < message.size() && message[i] != '"'; ++i) {
        if (message[i] == '\\' && i + 1 < message.size()) ++i;
        value += message[i];
    }
    return value;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

Baresip::Baresip(const std::filesystem::path& folder, BaresipSettings settings)
    : folder_(folder), settings_(std::move(settings)) {}

Baresip::~Baresip() {
    if (control_ >= 0) ::close(control_);
}

bool Baresip::Start() {
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "accounts") << settings_.account << "\n";
    std::ofstream(folder_ / "contacts") << "";
    std::ofstream config(folder_ / "config");
    config << "poll_method epoll\n"
           << "sip_listen " << settings_.listen << "\n"
           << "dns_server " << settings_.dnsServer << "\n"
           << "module_path " << kModuleFolder << "\n"
           << "answermode manual\n"
           << "module g711.so\nmodule gsm.so\nmodule aubridge.so\nmodule aufile.so\nmodule alsa.so\n"
           << "audio_source " << settings_.audioSource << "\naudio_player " << settings_.audioPlayer << "\n"
           << "module_app account.so\nmodule_app menu.so\nmodule_app ctrl_tcp.so\n"
           << "ctrl_tcp_listen 127.0.0.1:" << settings_.controlPort << "\n";
    config.close();

    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"stdbuf", "-oL", "baresip", "-f", folder_.string()}, settings_.environment);
    if (!process_->Started()) {
        failure_ = "baresip is not installed";
        return false;
    }
    if (!process_->WaitForOutput("baresip is ready.")) {
        failure_ = "baresip did not start:\n" + process_->Output();
        return false;
    }
    control_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(settings_.controlPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (control_ < 0 || ::connect(control_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        failure_ = "baresip's control socket refused the connection:\n" + process_->Output();
        return false;
    }
    return true;
}

std::string Baresip::Log() {
    if (process_) process_->Drain();
    std::string log = process_ ? process_->Output() : std::string();
    for (const auto& event : events_) log += "event: " + event.message + "\n";
    return log;
}

bool Baresip::Command(const std::string& command, const std::string& params) {
    if (control_ < 0) return false;
    const std::string token = std::to_string(++token_);
    const std::string body = "{\"command\":" + JsonString(command) + ",\"params\":" + JsonString(params) +
                             ",\"token\":" + JsonString(token) + "}";
    const std::string frame = std::to_string(body.size()) + ":" + body + ",";
    if (::send(control_, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + kCommandBound;
    for (std::string message; ReadMessage(deadline, message);) {
        if (message.find("\"response\":true") != std::string::npos && JsonField(message, "token") == token)
            return message.find("\"ok\":true") != std::string::npos;
    }
    return false;
}

std::optional<BaresipEvent> Baresip::WaitForEvent(const std::string& type, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        for (; awaited_ < events_.size(); ++awaited_) {
            if (events_[awaited_].type == type) return events_[awaited_++];
        }
        std::string message;
        if (!ReadMessage(deadline, message)) return std::nullopt;
    }
}

bool Baresip::WaitForRegistered(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    constexpr auto kLook = std::chrono::milliseconds(100);
    for (;;) {
        if (std::any_of(events_.begin(), events_.end(),
                        [](const BaresipEvent& event) { return event.type == "REGISTER_OK"; }))
            return true;
        if (process_) {
            process_->Drain();
            if (process_->Output().find("} 200 OK") != std::string::npos) return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // A control socket that has closed returns at once: the look is paced all the same.
        const auto until = std::min(deadline, now + kLook);
        std::string message;
        if (!ReadMessage(until, message)) std::this_thread::sleep_until(until);
    }
}

bool Baresip::ReadMessage(std::chrono::steady_clock::time_point deadline, std::string& message) {
    while (!TakeFrames(message)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || control_ < 0) return false;
        pollfd entry{control_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
        char block[4096];
        const ssize_t got = ::recv(control_, block, sizeof block, 0);
        if (got <= 0) return false;
        received_.append(block, static_cast<std::size_t>(got));
        // The agent's own output is collected meanwhile, so that it never blocks on a full pipe.
        if (process_) process_->Drain();
    }
    return true;
}

// Takes one netstring off what was received; events among them are recorded.
bool Baresip::TakeFrames(std::string& message) {
    const auto colon = received_.find(':');
    if (colon == std::string::npos) return false;
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(received_.data(), received_.data() + colon, length);
    if (error != std::errc() || end != received_.data() + colon) {
        // Not a netstring: what came cannot be framed, so it is dropped and the wait runs to its bound.
        received_.clear();
        return false;
    }
    if (received_.size() < colon + 1 + length + 1) return false;
    message = received_.substr(colon + 1, length);
    received_.erase(0, colon + 1 + length + 1);
    if (message.find("\"event\":true") != std::string::npos)
        events_.push_back({JsonField(message, "type"), JsonField(message, "param"), message});
    return true;
}

}  // namespace ringwell::testing
