#include "core/system/vs_registry.h"

#include <optional>

#include "core/diagnostics/error_context.h"

namespace ringwell {
namespace {

using platform::RegistryFile;
using platform::RegistryValue;

std::optional<RegistryFile> OpenRoot(VsRegistryRoot root) {
    auto path = platform::RegistryFilePath(root);
    if (!path) return std::nullopt;
    return RegistryFile(std::move(*path));
}

// A file kept aside is news to the user: their settings went back to nothing.
void ReportKeptAside(const RegistryFile& file) {
    if (file.KeptAsidePath().empty()) return;
    VsRaiseError(true, kVsGeneralFailure,
                 "The settings file \"" + file.path().string() + "\" could not be read; it was kept as \"" +
                     file.KeptAsidePath().string() + "\" and the settings start empty.",
                 kVsLevelSystemFailure);
}

void ReportFailure(const RegistryFile& file, std::error_code error, const char* what) {
    VsRaiseError(true, VsSystemErrorCode(error.value()),
                 std::string("Unable to ") + what + " the settings file \"" + file.path().string() + "\".",
                 kVsLevelSystemFailure);
}

// Loads the root's file for a read; nothing when it cannot be had.
std::optional<RegistryFile> LoadRoot(VsRegistryRoot root) {
    auto file = OpenRoot(root);
    if (!file) return std::nullopt;
    switch (file->Load()) {
        case RegistryFile::LoadStatus::Loaded:
        case RegistryFile::LoadStatus::Missing:
            return file;
        case RegistryFile::LoadStatus::KeptAside:
            ReportKeptAside(*file);
            return file;
        case RegistryFile::LoadStatus::Failed:
            ReportFailure(*file, file->LastError(), "read");
            return std::nullopt;
    }
    return std::nullopt;
}

const RegistryValue* FindOfType(const RegistryFile& file, std::string_view key, std::string_view name,
                                std::initializer_list<VsRegistryType> types) {
    const RegistryValue* value = file.Find(key, name);
    if (!value) return nullptr;
    for (auto type : types) {
        if (value->type == type) return value;
    }
    return nullptr;
}

// Runs the change under the writers' lock and saves; true only when the change took and reached the disk.
bool Change(VsRegistryRoot root, const std::function<bool(RegistryFile&)>& change) {
    auto file = OpenRoot(root);
    if (!file) {
        VsRaiseError(true, kVsGeneralFailure, "No folder for the settings files.", kVsLevelSystemFailure);
        return false;
    }
    bool changed = false;
    const auto error = file->Modify([&](RegistryFile& registry) { return changed = change(registry); });
    ReportKeptAside(*file);
    if (error) {
        ReportFailure(*file, error, "write");
        return false;
    }
    return changed;
}

bool Write(VsRegistryRoot root, std::string_view key, std::string_view name, RegistryValue value) {
    return Change(root, [&](RegistryFile& registry) {
        registry.Set(key, name, std::move(value));
        return true;
    });
}

}  // namespace

bool VsRegReadString(VsRegistryRoot root, std::string_view key, std::string_view name, CVsString& value) {
    auto file = LoadRoot(root);
    if (!file) return false;
    const auto* found = FindOfType(*file, key, name, {VsRegistryType::String, VsRegistryType::ExpandString});
    if (!found) return false;
    value = CVsString(found->text);
    return true;
}

bool VsRegReadBinary(VsRegistryRoot root, std::string_view key, std::string_view name,
                     std::vector<std::uint8_t>& value) {
    value.clear();
    auto file = LoadRoot(root);
    if (!file) return false;
    const auto* found = FindOfType(*file, key, name, {VsRegistryType::Binary});
    if (!found) return false;
    value = found->bytes;
    return true;
}

bool VsRegReadDword(VsRegistryRoot root, std::string_view key, std::string_view name, std::uint32_t& value) {
    auto file = LoadRoot(root);
    if (!file) return false;
    const auto* found = FindOfType(*file, key, name, {VsRegistryType::Dword});
    if (!found) return false;
    value = found->number;
    return true;
}

bool VsRegWriteString(VsRegistryRoot root, std::string_view key, std::string_view name,
                      std::string_view value) {
    return Write(root, key, name, RegistryValue::String(std::string(value)));
}

bool VsRegWriteBinary(VsRegistryRoot root, std::string_view key, std::string_view name,
                      std::span<const std::uint8_t> value) {
    return Write(root, key, name, RegistryValue::Binary({value.begin(), value.end()}));
}

bool VsRegWriteDword(VsRegistryRoot root, std::string_view key, std::string_view name, std::uint32_t value) {
    return Write(root, key, name, RegistryValue::Dword(value));
}

bool VsRegDeleteValue(VsRegistryRoot root, std::string_view key, std::string_view name) {
    return Change(root, [&](RegistryFile& registry) { return registry.Remove(key, name); });
}

bool VsRegDeleteKey(VsRegistryRoot root, std::string_view key) {
    return Change(root, [&](RegistryFile& registry) { return registry.RemoveKey(key); });
}

bool VsRegEnumValues(VsRegistryRoot root, std::string_view key, CVsList<CVsString>& names,
                     CVsList<VsRegistryType>& types) {
    auto file = LoadRoot(root);
    if (!file) return false;
    auto values = file->Values(key);
    if (!values || values->empty()) return false;  // an empty key counts as a failure, as callers expect
    for (const auto& entry : *values) {
        names.AddTail(CVsString(entry.name));
        types.AddTail(entry.value.type);
    }
    return true;
}

bool VsRegEnumValuesOfType(VsRegistryRoot root, std::string_view key, VsRegistryType type,
                           CVsList<CVsString>& names) {
    CVsList<CVsString> allNames;
    CVsList<VsRegistryType> allTypes;
    if (!VsRegEnumValues(root, key, allNames, allTypes)) return false;
    auto typeOf = allTypes.begin();
    for (const auto& name : allNames) {
        if (*typeOf++ == type) names.AddTail(name);
    }
    return true;
}

}  // namespace ringwell
