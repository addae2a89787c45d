#include "settings/registry_upgrade.h"

#include <string>
#include <vector>

#include "core/diagnostics/vs_trace.h"
#include "settings/setting_number.h"

namespace ringwell {

namespace {

constexpr std::string_view kMarkerKey = "general:UpgradedRegistryAtPrivateBuildNumber";

enum class UpgradeKind {
    MoveNumber = 1,
    MoveText = 2,
    MoveBinary = 3,
    Delete = 4,
    CopyNumber = 5,
    NumberToText = 6,
};

struct UpgradeRow {
    UpgradeKind kind;
    std::string oldKey;
    std::string newKey;
};

// The rows in the order they apply; the numbered ones run from 1 to 10.
std::vector<UpgradeRow> UpgradeTable() {
    std::vector<UpgradeRow> rows;
    const auto numbered = [&](UpgradeKind kind, std::string_view oldKey, std::string_view newKey) {
        for (int n = 1; n <= 10; ++n) {
            const auto suffix = std::to_string(n);
            rows.push_back(
                {kind, std::string(oldKey) + suffix, newKey.empty() ? "" : std::string(newKey) + suffix});
        }
    };
    rows.push_back({UpgradeKind::MoveText, "general:RegistrationServer", "general:ProxyServer"});
    numbered(UpgradeKind::MoveText, "general:RegistrationServer", "general:ProxyServer");
    rows.push_back({UpgradeKind::CopyNumber, "settings:AudioDeviceID", "settings:SpeakerAudioDeviceID"});
    rows.push_back({UpgradeKind::MoveNumber, "settings:AudioDeviceID", "settings:MicrophoneAudioDeviceID"});
    rows.push_back(
        {UpgradeKind::MoveNumber, "general:RegistrationServerEnabled", "general:ProxyServerEnabled"});
    numbered(UpgradeKind::MoveNumber, "general:RegistrationServerEnabled", "general:ProxyServerEnabled");
    rows.push_back({UpgradeKind::Delete, "general:RegistrationServerPort", ""});
    numbered(UpgradeKind::Delete, "general:RegistrationServerPort", "");
    rows.push_back({UpgradeKind::Delete, "general:UseInternalIP", ""});
    numbered(UpgradeKind::Delete, "general:UseInternalIP", "");
    for (const char* key :
         {"permanent:g711u:Enabled", "permanent:g711a:Enabled", "g711u_button:Hide", "g711a_button:Hide"}) {
        rows.push_back({UpgradeKind::Delete, key, ""});
    }
    rows.push_back({UpgradeKind::NumberToText, std::string(kMarkerKey), std::string(kMarkerKey)});
    rows.push_back({UpgradeKind::NumberToText, "general:PrivateBuildNumber", "general:PrivateBuildNumber"});
    rows.push_back({UpgradeKind::Delete, "settings:MillisecondsUntilAutoAnswer", ""});
    rows.push_back({UpgradeKind::MoveNumber, "settings:ForceSpeakerKHzRate", "settings:ForceSpeakerHzRate"});
    rows.push_back(
        {UpgradeKind::MoveNumber, "settings:ForceMicrophoneKHzRate", "settings:ForceMicrophoneHzRate"});
    return rows;
}

bool IsType(const std::optional<RegistryValue>& value, RegistryType type) {
    return value && value->type == type;
}

// Writes the copy and reports whether it reached the disk; only then may the original go.
bool WriteCopy(const CSettingsRegistry& registry, std::string_view key, const RegistryValue& value) {
    if (const auto error = registry.Write(key, value)) {
        VsTrace("The setting \"" + std::string(key) + "\" could not be upgraded (" + error.message() +
                "); the old value is kept.");
        return false;
    }
    return true;
}

void ApplyRow(const CSettingsRegistry& user, const UpgradeRow& row) {
    const auto old = user.Read(row.oldKey);
    switch (row.kind) {
        case UpgradeKind::Delete:
            user.Delete(row.oldKey);
            return;
        case UpgradeKind::MoveNumber:
        case UpgradeKind::MoveText:
        case UpgradeKind::MoveBinary:
        case UpgradeKind::CopyNumber: {
            const RegistryType type = row.kind == UpgradeKind::MoveText     ? RegistryType::String
                                      : row.kind == UpgradeKind::MoveBinary ? RegistryType::Binary
                                                                            : RegistryType::Dword;
            if (!IsType(old, type) &&
                !(type == RegistryType::String && IsType(old, RegistryType::ExpandString)))
                return;
            if (!WriteCopy(user, row.newKey, *old)) return;
            if (row.kind != UpgradeKind::CopyNumber) user.Delete(row.oldKey);
            return;
        }
        case UpgradeKind::NumberToText: {
            if (!IsType(old, RegistryType::Dword)) return;
            const auto text = RegistryValue::String(std::to_string(old->number));
            if (!WriteCopy(user, row.newKey, text)) return;
            if (row.newKey != row.oldKey) user.Delete(row.oldKey);
            return;
        }
    }
}

// Machine-wide values of the settings root become the user's.
void MoveMachineValues(const CSettingsStore& store) {
    const CSettingsRegistry machine(RegistryRoot::LocalMachine, store.registry().keyPath());
    for (const auto& entry : machine.Values()) {
        const auto type = entry.value.type;
        if (type != RegistryType::String && type != RegistryType::Binary && type != RegistryType::Dword)
            continue;
        if (type == RegistryType::Binary && entry.value.bytes.empty()) continue;
        if (!WriteCopy(store.registry(), entry.name, entry.value)) continue;
        machine.Delete(entry.name);
    }
}

}  // namespace

void UpgradeRegistry(CSettingsStore& store) {
    CVsSingleLock guard(store.lock());
    CVsString marker = store.GetSetting(kMarkerKey, "");
    if (marker.IsEmpty()) {
        if (const auto number = store.GetSettingInt(kMarkerKey, 0); number != 0)
            marker = CVsString::FromUInt(number);
    }
    if (!marker.IsEmpty() && GetPrivateBuildValue(marker.view()) >= GetPrivateBuildValue(kPrivateBuildText))
        return;

    MoveMachineValues(store);
    for (const auto& row : UpgradeTable()) ApplyRow(store.registry(), row);
    store.SetSetting(kMarkerKey, kPrivateBuildText, false);
}

}  // namespace ringwell
