// The real phone program run by a test: started in a network namespace of its own with a user's folder of
// the test's choosing and no display, its standard error collected, its end awaited.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/child_process.h"

extern char** environ;

namespace ringwell::testing {

// Bounds on waiting for the program; only a hung or lost program reaches them.
inline constexpr auto kStartBound = std::chrono::seconds(30);

class PhoneProcess {
  public:
    // The program with the arguments; XDG_CONFIG_HOME is the folder given, DISPLAY and WAYLAND_DISPLAY
    // are removed.
    PhoneProcess(const std::filesystem::path& configHome, const std::vector<std::string>& arguments) {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
        std::vector<std::string> argv;
        // Root needs no user namespace for a network namespace of its own.
        argv.emplace_back("unshare");
        argv.emplace_back(::geteuid() == 0 ? "-n" : "-rn");
        argv.emplace_back(RINGWELL_PROGRAM);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
                entry.starts_with("XDG_CONFIG_HOME="))
                continue;
            env.push_back(entry);
        }
        env.push_back("XDG_CONFIG_HOME=" + configHome.string());

        std::vector<char*> argp = SpawnPointers(argv);
        std::vector<char*> envp = SpawnPointers(env);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
        pid_t pid = -1;
        if (::posix_spawnp(&pid, "unshare", &actions, nullptr, argp.data(), envp.data()) == 0) pid_ = pid;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        stderr_ = pipeFds[0];
    }
    PhoneProcess(const PhoneProcess&) = delete;
    PhoneProcess& operator=(const PhoneProcess&) = delete;
    ~PhoneProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            int ignored = 0;
            ::waitpid(pid_, &ignored, 0);
        }
        if (stderr_ >= 0) ::close(stderr_);
    }

    [[nodiscard]] bool Started() const { return pid_ > 0; }
    void Signal(int signal) const { ::kill(pid_, signal); }

    // Reads standard error until it holds the text; false at the bound or when the program has closed it.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds bound = kStartBound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (output_.find(text) == std::string::npos) {
            if (!ReadSome(deadline)) return false;
        }
        return true;
    }

    // As WaitForOutput, until the text is there `count` times.
    bool WaitForOutputTimes(const std::string& text, std::size_t count,
                            std::chrono::milliseconds bound = kStartBound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            std::size_t seen = 0;
            for (auto at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1))
                ++seen;
            if (seen >= count) return true;
            if (!ReadSome(deadline)) return false;
        }
    }

    // The exit code, nothing when the program did not end within the bound (it is then killed).
    std::optional<int> WaitForExit(std::chrono::milliseconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (ReadSome(deadline)) {
        }
        // Standard error closes when the program ends; the status follows at once.
        while (!status_) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                status_ = status;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            // Only reached when the program closed standard error without ending.
            ::poll(nullptr, 0, 10);
        }
        if (!WIFEXITED(*status_)) return 1000 + WTERMSIG(*status_);
        return WEXITSTATUS(*status_);
    }

    [[nodiscard]] const std::string& Output() const { return output_; }

  private:
    bool ReadSome(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || stderr_ < 0) return false;
        pollfd entry{stderr_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
        char block[4096];
        const ssize_t got = ::read(stderr_, block, sizeof block);
        if (got <= 0) return false;
        output_.append(block, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int stderr_ = -1;
    std::string output_;
    std::optional<int> status_;
};

}  // namespace ringwell::testing
