#include "net/net_random.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace ringwell {

std::uint32_t VsNetUnpredictable32() {
    std::uint32_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t have = 0;
    while (have < sizeof(value)) {
        const ssize_t n = ::getrandom(bytes + have, sizeof(value) - have, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        have += static_cast<std::size_t>(n);
    }
    if (have < sizeof(value)) {
        // getrandom cannot fail on a kernel that has it; keep going with the next best source.
        std::random_device device;
        value = device();
    }
    return value;
}

std::uint32_t VsNetRandom() {
    thread_local std::mt19937 engine(VsNetUnpredictable32());
    return std::uniform_int_distribution<std::uint32_t>(0, 0xFFFFFFFEU)(engine);
}

}  // namespace ringwell
