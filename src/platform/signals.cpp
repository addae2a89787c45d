#include "platform/signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

namespace ringwell::platform {
namespace {

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

struct TerminationSignals::Watcher {
    int signals = -1;
    int wake = -1;
    std::thread thread;

    ~Watcher() {
        if (signals >= 0) ::close(signals);
        if (wake >= 0) ::close(wake);
    }

    void Run(const Handler& handler) const {
        pollfd entries[2] = {{signals, POLLIN, 0}, {wake, POLLIN, 0}};
        for (;;) {
            entries[0].revents = entries[1].revents = 0;
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (entries[1].revents != 0) return;
            signalfd_siginfo info{};
            if (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                handler(static_cast<int>(info.ssi_signo));
        }
    }
};

TerminationSignals::TerminationSignals() = default;
TerminationSignals::~TerminationSignals() { Stop(); }

void TerminationSignals::BlockInThisThread() {
    const sigset_t set = TerminationSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool TerminationSignals::Start(Handler handler) {
    if (watcher_) return false;
    auto watcher = std::make_unique<Watcher>();
    const sigset_t set = TerminationSet();
    watcher->signals = ::signalfd(-1, &set, SFD_CLOEXEC);
    watcher->wake = ::eventfd(0, EFD_CLOEXEC);
    if (watcher->signals < 0 || watcher->wake < 0) return false;
    Watcher* raw = watcher.get();
    watcher->thread = std::thread([raw, handler = std::move(handler)] { raw->Run(handler); });
    watcher_ = std::move(watcher);
    return true;
}

void TerminationSignals::Stop() {
    if (!watcher_) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(watcher_->wake, &one, sizeof one);
    if (watcher_->thread.joinable()) watcher_->thread.join();
    watcher_.reset();
}

}  // namespace ringwell::platform
