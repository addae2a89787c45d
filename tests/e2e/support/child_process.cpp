#include "e2e/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ringwell::testing {
namespace {

// 1 MiB, the most an unprivileged process is granted by default.
constexpr int kOutputPipeBytes = 1 << 20;

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::vector<std::string>& environment) {
    if (argv.empty()) return;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const auto& added : environment) replaced = replaced || NameOf(added) == NameOf(entry);
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    // The output is read only when a test looks at it; a program that writes a lot between two looks
    // (a phone's SIP log during a flood) would otherwise wait in write, and stop answering meanwhile.
    // As much room as the system grants; the default stays when it grants nothing more.
    (void)::fcntl(pipeFds[1], F_SETPIPE_SZ, kOutputPipeBytes);
    std::vector<char*> argp = SpawnPointers(argv);
    std::vector<char*> envp = SpawnPointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    output_fd_ = pipeFds[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !status_ && !Stop(SIGTERM)) {
        ::kill(pid_, SIGKILL);
        Reap(true);
    }
    if (output_fd_ >= 0) ::close(output_fd_);
}

bool ChildProcess::Running() { return pid_ > 0 && !Reap(false); }

void ChildProcess::Signal(int signal) const {
    if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds bound, std::size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (from > output_.size() || output_.find(text, from) == std::string::npos) {
        if (!ReadSome(deadline)) return false;
    }
    return true;
}

void ChildProcess::Drain() {
    while (ReadSome(std::chrono::steady_clock::now() + std::chrono::milliseconds(1))) {
    }
}

std::optional<int> ChildProcess::Stop(int signal, std::chrono::milliseconds bound) {
    if (pid_ <= 0) return std::nullopt;
    Signal(signal);
    const auto code = WaitForExit(bound);
    if (!code && !status_) {
        ::kill(pid_, SIGKILL);
        Reap(true);
    }
    return code;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds bound) {
    if (pid_ <= 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The output closes when the program ends, unless a child of its own still holds it; the status is
    // then looked for in short steps until the bound.
    while (!status_ && ReadSome(deadline)) {
    }
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        ::poll(nullptr, 0, 10);
    }
    if (!WIFEXITED(*status_)) return 1000 + WTERMSIG(*status_);
    return WEXITSTATUS(*status_);
}

bool ChildProcess::ReadSome(std::chrono::steady_clock::time_point deadline) {
    // Rounded up, so that a wait of less than a millisecond, as Drain() asks, still looks once.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || output_fd_ < 0) return false;
    pollfd entry{output_fd_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
    char block[4096];
    const ssize_t got = ::read(output_fd_, block, sizeof block);
    if (got <= 0) return false;
    output_.append(block, static_cast<std::size_t>(got));
    return true;
}

bool ChildProcess::Reap(bool block) {
    if (status_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, block ? 0 : WNOHANG) != pid_) return false;
    status_ = status;
    return true;
}

CommandResult RunCommand(const std::vector<std::string>& argv, std::chrono::milliseconds bound) {
    ChildProcess command(argv);
    CommandResult result;
    if (!command.Started()) return result;
    const auto code = command.WaitForExit(bound);
    if (!code) command.Stop(SIGKILL);
    command.Drain();
    result.code = code.value_or(-1);
    result.output = command.Output();
    return result;
}

}  // namespace ringwell::testing
