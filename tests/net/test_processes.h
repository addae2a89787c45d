// Starts and stops the programs a test talks to, by pid, and picks loopback addresses and ports for them.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/net_random.h"

namespace ringwell::test {

// A loopback address of its own for one test program run, so runs side by side never clash.
inline std::string PickLoopbackAddress() {
    const std::uint32_t r = VsNetUnpredictable32();
    return "127." + std::to_string(10 + r % 200) + "." + std::to_string((r >> 8) % 250 + 1) + "." +
           std::to_string((r >> 16) % 250 + 1);
}

class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Stop(); }

    // Runs the program with its arguments, its output into the log file. False when it cannot be started.
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& log) {
        if (::access(program.c_str(), X_OK) != 0) return false;
        pid_ = ::fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            std::vector<char*> argv;
            std::vector<std::string> all{program};
            all.insert(all.end(), args.begin(), args.end());
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            if (FILE* out = std::freopen(log.c_str(), "w", stdout)) (void)out;
            ::dup2(STDOUT_FILENO, STDERR_FILENO);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        return true;
    }

    [[nodiscard]] bool Running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

}  // namespace ringwell::test
