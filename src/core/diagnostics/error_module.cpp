#include "core/diagnostics/error_module.h"

#include <atomic>
#include <mutex>

namespace ringwell {
namespace {

std::atomic<const IVsErrorModule*> coreModule{nullptr};
std::mutex nameLock;
std::string& ApplicationName() {
    static std::string name;
    return name;
}

}  // namespace

void VsSetCoreErrorModule(const IVsErrorModule* module) {
    coreModule.store(module, std::memory_order_release);
}

const IVsErrorModule* VsGetCoreErrorModule() { return coreModule.load(std::memory_order_acquire); }

void VsSetApplicationName(std::string_view name) {
    std::lock_guard guard(nameLock);
    ApplicationName() = name;
}

std::string VsGetApplicationName() {
    std::lock_guard guard(nameLock);
    return ApplicationName();
}

}  // namespace ringwell
