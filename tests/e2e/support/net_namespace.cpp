#include "e2e/support/net_namespace.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "e2e/support/child_process.h"

namespace ringwell::testing {
namespace {

// Where `ip netns exec` finds the files it lays over /etc for programs inside.
std::filesystem::path EtcFolder(const std::string& name) {
    return std::filesystem::path("/etc/netns") / name;
}

std::string NextName() {
    static std::atomic<int> count{0};
    return "rwe2e-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
}

}  // namespace

NetNamespace::NetNamespace(const std::vector<std::string>& addresses, const std::string& nameServer)
    : name_(NextName()) {
    if (::geteuid() != 0) {
        failure_ = "network namespaces of the test's own need root";
        return;
    }
    original_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (original_ < 0) {
        failure_ = "cannot hold the test's own network namespace";
        return;
    }
    if (!Step({"ip", "netns", "add", name_})) return;
    added_ = true;
    const int inside = ::open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
    if (inside < 0 || ::setns(inside, CLONE_NEWNET) != 0) {
        if (inside >= 0) ::close(inside);
        failure_ = "cannot enter namespace " + name_;
        return;
    }
    ::close(inside);
    entered_ = true;
    if (!Step({"ip", "link", "set", "lo", "up"})) return;
    if (!Step({"ip", "link", "add", "v0", "type", "veth", "peer", "name", "v1"})) return;
    for (const auto& address : addresses)
        if (!Step({"ip", "addr", "add", address + "/24", "dev", "v0"})) return;
    if (!Step({"ip", "link", "set", "v0", "up"}) || !Step({"ip", "link", "set", "v1", "up"})) return;
    if (!nameServer.empty()) {
        std::error_code error;
        std::filesystem::create_directories(EtcFolder(name_), error);
        std::ofstream(EtcFolder(name_) / "resolv.conf") << "nameserver " << nameServer << "\n";
    }
}

NetNamespace::~NetNamespace() {
    if (entered_) ::setns(original_, CLONE_NEWNET);
    if (original_ >= 0) ::close(original_);
    if (added_) RunCommand({"ip", "netns", "del", name_});
    std::error_code ignored;
    std::filesystem::remove_all(EtcFolder(name_), ignored);
}

std::vector<std::string> NetNamespace::Exec(std::vector<std::string> argv) const {
    std::vector<std::string> full = {"ip", "netns", "exec", name_};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

bool NetNamespace::Step(const std::vector<std::string>& argv) {
    const auto result = RunCommand(argv);
    if (result.code == 0) return true;
    failure_.clear();
    for (const auto& a : argv) failure_ += a + " ";
    failure_ += "failed: " + result.output;
    return false;
}

}  // namespace ringwell::testing
