#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

namespace ringwell::platform {

bool FillRandomBytes(std::span<std::byte> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // One call gives at most 32 MiB and may be cut short by a signal; keep asking for the rest.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace ringwell::platform
