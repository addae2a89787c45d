#include "core/diagnostics/vs_trace.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace ringwell {
namespace {

std::atomic<bool> quiet{false};

}  // namespace

void VsTrace(std::string_view text) {
    if (VsIsQuiet()) return;
    std::string line;
    line.reserve(text.size() + 5);
    line += "--> ";
    line += text;
    line += '\n';
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // nobody is listening; a trace never fails its caller
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

void VsSetQuiet() { quiet.store(true, std::memory_order_relaxed); }

bool VsIsQuiet() { return quiet.load(std::memory_order_relaxed); }

}  // namespace ringwell
