#include "settings/settings_registry.h"

#include <sys/stat.h>

#include "core/diagnostics/vs_trace.h"

namespace ringwell {

namespace {

using platform::RegistryFile;

std::optional<RegistryFile> OpenRoot(RegistryRoot root) {
    auto path = platform::RegistryFilePath(root);
    if (!path) return std::nullopt;
    return RegistryFile(std::move(*path));
}

// A damaged file is renamed, never overwritten; the user is told where their old settings went.
void ReportKeptAside(const RegistryFile& file) {
    if (file.KeptAsidePath().empty()) return;
    VsTrace("The settings file \"" + file.path().string() + "\" could not be read; it was kept as \"" +
            file.KeptAsidePath().string() + "\" and the phone starts from its default settings.");
}

}  // namespace

template <typename Reader>
auto CSettingsRegistry::WithFile(Reader reader) const
    -> decltype(reader(std::declval<const platform::RegistryFile&>())) {
    using Result = decltype(reader(std::declval<const platform::RegistryFile&>()));
    auto path = platform::RegistryFilePath(root_);
    if (!path) return Result{};
    std::lock_guard guard(cacheLock_);
    struct stat status {};
    if (::stat(path->c_str(), &status) != 0) {
        cache_ = Snapshot{};
        return Result{};
    }
    const bool same = cache_.exists && cache_.file && cache_.file->path() == *path &&
                      cache_.device == status.st_dev && cache_.inode == status.st_ino &&
                      cache_.size == status.st_size && cache_.modified.tv_sec == status.st_mtim.tv_sec &&
                      cache_.modified.tv_nsec == status.st_mtim.tv_nsec;
    if (!same) {
        cache_ = Snapshot{};
        RegistryFile file(std::move(*path));
        const auto loaded = file.Load();
        if (loaded == RegistryFile::LoadStatus::KeptAside) ReportKeptAside(file);
        if (loaded != RegistryFile::LoadStatus::Loaded) return Result{};
        cache_ =
            Snapshot{true, status.st_dev, status.st_ino, status.st_size, status.st_mtim, std::move(file)};
    }
    return reader(*cache_.file);
}

std::optional<RegistryValue> CSettingsRegistry::Read(std::string_view name) const {
    return WithFile([&](const RegistryFile& file) -> std::optional<RegistryValue> {
        const RegistryValue* value = file.Find(keyPath_, name);
        if (value == nullptr) return std::nullopt;
        return *value;
    });
}

std::vector<RegistryEntry> CSettingsRegistry::Values() const {
    return WithFile([&](const RegistryFile& file) {
        auto values = file.Values(keyPath_);
        return values ? std::move(*values) : std::vector<RegistryEntry>{};
    });
}

std::error_code CSettingsRegistry::Change(const std::function<bool(RegistryFile&)>& change) const {
    auto file = OpenRoot(root_);
    if (!file) return std::make_error_code(std::errc::no_such_file_or_directory);
    const auto error = file->Modify(change);
    ReportKeptAside(*file);
    // The next read parses the file again, whatever identity the new one has.
    std::lock_guard guard(cacheLock_);
    cache_ = Snapshot{};
    return error;
}

std::error_code CSettingsRegistry::Write(std::string_view name, const RegistryValue& value) const {
    return Change([&](RegistryFile& registry) {
        if (const RegistryValue* old = registry.Find(keyPath_, name); old != nullptr && *old == value) {
            return false;
        }
        registry.Set(keyPath_, name, value);
        return true;
    });
}

std::error_code CSettingsRegistry::Delete(std::string_view name) const {
    return Change([&](RegistryFile& registry) { return registry.Remove(keyPath_, name); });
}

std::error_code CSettingsRegistry::Apply(std::span<const RegistryChange> changes) const {
    if (changes.empty()) return {};
    return Change([&](RegistryFile& registry) {
        bool changed = false;
        for (const RegistryChange& change : changes) {
            if (!change.value) {
                changed = registry.Remove(keyPath_, change.name) || changed;
                continue;
            }
            const RegistryValue* old = registry.Find(keyPath_, change.name);
            if (old != nullptr && *old == *change.value) continue;
            registry.Set(keyPath_, change.name, *change.value);
            changed = true;
        }
        return changed;
    });
}

}  // namespace ringwell
