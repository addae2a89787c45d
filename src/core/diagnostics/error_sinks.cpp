#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include "core/diagnostics/error_sink.h"
#include "core/diagnostics/vs_trace.h"
#include "platform/registry_file.h"
#include "platform/registry_roots.h"

namespace ringwell {
namespace {

struct SinkEntry {
    void* module = nullptr;
    IVsErrorSink* sink = nullptr;
};

// Written only at start-up and at process end, read by every thread that reports an error.
std::atomic<SinkEntry*> loadedSink{nullptr};
std::atomic<bool> sinksLoaded{false};

std::mutex keyLock;
std::string& SinkKey() {
    static std::string key(kVsDefaultErrorSinkKey);
    return key;
}

std::string CurrentKey() {
    std::lock_guard guard(keyLock);
    return SinkKey();
}

std::optional<std::filesystem::path> SinkRegistryPath() {
    return platform::RegistryFilePath(platform::RegistryRoot::LocalMachine);
}

SinkEntry* LoadSinkModule(const std::string& path) {
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        VsTrace("error sink \"" + path + "\" does not load: " + (why ? why : "unknown reason"));
        return nullptr;
    }
    auto* getSink = reinterpret_cast<VsGetErrorSinkFunction>(::dlsym(module, kVsErrorSinkExport));
    if (!getSink) {
        VsTrace("error sink \"" + path + "\" has no " + kVsErrorSinkExport);
        ::dlclose(module);
        return nullptr;
    }
    IVsErrorSink* sink = getSink();
    if (!sink) {
        VsTrace("error sink \"" + path + "\" gave no sink");
        ::dlclose(module);
        return nullptr;
    }
    return new SinkEntry{module, sink};  // NOLINT(cppcoreguidelines-owning-memory): owned by loadedSink
}

}  // namespace

void VsSetErrorSinkKey(std::string_view key) {
    std::lock_guard guard(keyLock);
    SinkKey() = key;
}

void VsLoadErrorSinks() {
    if (VsIsQuiet()) return;
    // Set first, so that an attempt that fails is never repeated.
    if (sinksLoaded.exchange(true)) return;
    auto registryPath = SinkRegistryPath();
    if (!registryPath) return;
    platform::RegistryFile registry(*registryPath);
    if (registry.Load() != platform::RegistryFile::LoadStatus::Loaded) return;
    auto values = registry.Values(CurrentKey());
    if (!values) return;
    for (const auto& entry : *values) {
        if (entry.value.type != platform::RegistryType::String) continue;
        // Only the first string value names the sink; later ones are ignored.
        loadedSink.store(LoadSinkModule(entry.value.text), std::memory_order_release);
        return;
    }
}

void VsUnloadErrorSinks() {
    SinkEntry* entry = loadedSink.exchange(nullptr, std::memory_order_acq_rel);
    if (!entry) return;
    entry->sink->Release();
    ::dlclose(entry->module);
    delete entry;  // NOLINT(cppcoreguidelines-owning-memory)
}

bool VsHasErrorSink() { return loadedSink.load(std::memory_order_acquire) != nullptr; }

void VsNotifyError(const VsErrorRecord& record) {
    if (VsIsQuiet()) return;
    if (SinkEntry* entry = loadedSink.load(std::memory_order_acquire)) entry->sink->OnError(record);
}

void VsNotifyErrorsCleared(const CVsErrorContext& context) {
    if (VsIsQuiet()) return;
    if (SinkEntry* entry = loadedSink.load(std::memory_order_acquire)) entry->sink->OnErrorsCleared(context);
}

void VsErrorSinkTrace(std::uint32_t a, std::string_view text, std::uint32_t b) {
    if (VsIsQuiet()) return;
    if (SinkEntry* entry = loadedSink.load(std::memory_order_acquire))
        entry->sink->Trace(a, std::string(text).c_str(), b);
}

bool VsAddErrorSink(std::string_view valueName, std::string_view path) {
    if (valueName.empty() || path.empty()) return false;
    auto registryPath = SinkRegistryPath();
    if (!registryPath) return false;
    platform::RegistryFile registry(*registryPath);
    const auto key = CurrentKey();
    return !registry.Modify([&](platform::RegistryFile& file) {
        file.Set(key, valueName, platform::RegistryValue::String(std::string(path)));
        return true;
    });
}

bool VsRemoveErrorSink(std::string_view valueName) {
    auto registryPath = SinkRegistryPath();
    if (!registryPath) return false;
    platform::RegistryFile registry(*registryPath);
    const auto key = CurrentKey();
    bool keyExists = false;
    const auto error = registry.Modify([&](platform::RegistryFile& file) {
        keyExists = file.KeyExists(key);
        return keyExists && file.Remove(key, valueName);
    });
    return !error && keyExists;
}

}  // namespace ringwell
