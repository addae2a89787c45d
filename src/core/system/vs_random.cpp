#include "core/system/vs_random.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/diagnostics/error_context.h"
#include "platform/random_bytes.h"

namespace ringwell {
namespace {

constexpr std::uint32_t kProcessIdMask = 0xFB4E37EA;
std::atomic<std::uint32_t> idCounter{0x04B1C815};

void ReportNoRandomSource() {
    VsRaiseError(true, kVsGeneralFailure, "The system gives no random bytes.", kVsLevelSystemFailure);
}

void PutLittleEndian(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool VsGenRandom(std::span<std::byte> bytes) {
    if (bytes.empty()) return true;
    if (platform::FillRandomBytes(bytes)) return true;
    ReportNoRandomSource();
    return false;
}

bool VsGenRandom(std::span<std::uint8_t> bytes) { return VsGenRandom(std::as_writable_bytes(bytes)); }

std::uint32_t VsRandomRange(std::uint32_t high, std::uint32_t low) {
    const std::uint32_t span = high == low ? 1 : high - low;
    // Draws above the last whole multiple of the span are drawn again, so every result is equally likely.
    const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % span + 1) % span;
    for (;;) {
        std::uint32_t r = 0;
        if (!platform::FillRandomBytes(std::as_writable_bytes(std::span(&r, 1)))) {
            std::fputs("ringwell: the system gives no random bytes; stopping\n", stderr);
            std::abort();
        }
        if (r <= limit) return low + r % span;
    }
}

bool VsGenerateId128(VsId128& id) {
    const std::uint32_t count = idCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    if (!VsGenRandom(std::span(id).first(8))) return false;
    PutLittleEndian(id.data() + 8, static_cast<std::uint32_t>(::getpid()) ^ kProcessIdMask);
    PutLittleEndian(id.data() + 12, count);
    return true;
}

}  // namespace ringwell
