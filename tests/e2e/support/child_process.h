// A server or peer program that a test starts: its standard output and error collected in one stream, its
// output awaited, and its end brought about by its own pid only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ringwell::testing {

// Bounds on waiting; only a hung or lost program reaches them.
inline constexpr auto kServerStartBound = std::chrono::seconds(15);
inline constexpr auto kServerStopBound = std::chrono::seconds(5);

// The pointer list that posix_spawn takes: each entry's characters, then a null. It stays valid while
// `items` lives unchanged.
inline std::vector<char*> SpawnPointers(std::vector<std::string>& items) {
    std::vector<char*> pointers;
    pointers.reserve(items.size() + 1);
    for (auto& item : items) pointers.push_back(item.data());
    pointers.push_back(nullptr);
    return pointers;
}

class ChildProcess {
  public:
    // Starts the program (looked up in PATH) with the arguments; the environment is the test's with the
    // given "NAME=value" entries added or replacing.
    ChildProcess(std::vector<std::string> argv, const std::vector<std::string>& environment = {});
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Ends the program if it still runs: SIGTERM, then SIGKILL at the bound.
    ~ChildProcess();

    [[nodiscard]] bool Started() const { return pid_ > 0; }
    [[nodiscard]] pid_t Pid() const { return pid_; }
    [[nodiscard]] bool Running();
    void Signal(int signal) const;

    // Reads the output until it holds the text after the given offset; false at the bound or at the
    // program's end.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds bound = kServerStartBound,
                       std::size_t from = 0);
    // Reads what the program has written so far, without waiting.
    void Drain();

    // Sends the signal and awaits the end; the exit code, 1000 + the signal for a program that a signal
    // ended, or nothing when it had not ended at the bound (it is then killed).
    std::optional<int> Stop(int signal, std::chrono::milliseconds bound = kServerStopBound);
    // Awaits the end without sending anything.
    std::optional<int> WaitForExit(std::chrono::milliseconds bound);

    [[nodiscard]] const std::string& Output() const { return output_; }

  private:
    bool ReadSome(std::chrono::steady_clock::time_point deadline);
    bool Reap(bool block);

    pid_t pid_ = -1;
    int output_fd_ = -1;
    std::string output_;
    std::optional<int> status_;
};

// Runs a short command to its end; its exit code (as ChildProcess::Stop counts) and output.
struct CommandResult {
    int code = -1;
    std::string output;
};
CommandResult RunCommand(const std::vector<std::string>& argv,
                         std::chrono::milliseconds bound = std::chrono::seconds(10));

}  // namespace ringwell::testing
