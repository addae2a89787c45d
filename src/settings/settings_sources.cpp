#include "settings/settings_sources.h"

#include "core/diagnostics/vs_trace.h"
#include "core/text/ascii.h"
#include "platform/atomic_file.h"
#include "settings/registry_upgrade.h"
#include "settings/setting_macros.h"
#include "settings/setting_number.h"
#include "settings/settings_text_loader.h"

namespace ringwell {

namespace {

constexpr std::string_view kBuildNumberKey = "general:PrivateBuildNumber";
constexpr std::string_view kLanguageKey = "language:ini_file";
constexpr std::string_view kBackupUrlKey = "message_window_settings:BackupCheckForMessagesURL";

std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

}  // namespace

bool IsBareFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool CSettingsLoader::BuildIsCurrent() const {
    const auto build = store_.GetSetting(kBuildNumberKey, "0");
    if (sources_.isCurrentBuild) return sources_.isCurrentBuild(build.view());
    return GetPrivateBuildValue(build.view()) == GetPrivateBuildValue(kPrivateBuildText);
}

void CSettingsLoader::Report(std::string text) {
    VsTrace(text);
    problems_.emplace_back(std::move(text));
}

void CSettingsLoader::LoadText(std::string_view text, std::string_view what, SettingsStage stage) {
    CVsSingleLock guard(store_.lock());
    const bool clearFirst = stage == SettingsStage::BuiltIn;
    const bool keepPermanent = stage == SettingsStage::Backup;
    for (const auto& problem : LoadSettingsText(text, store_.memory(), clearFirst, keepPermanent)) {
        Report(std::string(what) + " " + problem.str());
    }
}

// A file that does not exist is no problem; one that exists and cannot be read is reported, and the
// sources after it still load.
void CSettingsLoader::LoadFile(const std::filesystem::path& path, std::string_view what) {
    std::error_code error;
    const auto text = platform::ReadFile(path, error);
    if (!text) {
        if (error != std::errc::no_such_file_or_directory) {
            Report("The " + std::string(what) + " " + Quoted(path) + " could not be read (" +
                   error.message() + ").");
        }
        return;
    }
    LoadText(*text, "The " + std::string(what) + " " + Quoted(path), SettingsStage::LocalIni);
}

std::filesystem::path CSettingsLoader::LocalIniPath() const {
    if (sources_.userFolder) {
        auto user = *sources_.userFolder / kLocalIniName;
        std::error_code ignored;
        if (std::filesystem::exists(user, ignored)) return user;
    }
    return sources_.programFolder / kLocalIniName;
}

void CSettingsLoader::LoadLanguageFile() {
    const auto name = store_.GetSetting(kLanguageKey, "");
    if (name.IsEmpty() || name.EqualsNoCase("default")) return;
    if (!IsBareFileName(name.view())) {
        Report("The language file \"" + name.str() + "\" is not a bare file name; it was not loaded.");
        return;
    }
    // The user's folder first, then beside the program.
    std::vector<std::filesystem::path> places;
    if (sources_.userFolder) places.push_back(*sources_.userFolder / name.str());
    places.push_back(sources_.programFolder / name.str());
    for (const auto& path : places) {
        std::error_code error;
        if (!std::filesystem::exists(path, error)) continue;
        LoadFile(path, "language file");
        return;
    }
}

void CSettingsLoader::LoadBackup() {
    if (!sources_.fetch) return;
    const auto url = ExpandCookiesMacro(store_, store_.GetSetting(kBackupUrlKey, "").view());
    if (url.IsEmpty()) return;
    // A failed request is skipped quietly: the backup text is only a fallback.
    if (const auto body = sources_.fetch(url))
        LoadText(*body, "The backup settings text", SettingsStage::Backup);
}

void CSettingsLoader::LoadSettingsSources(SettingsStage first) {
    CVsSingleLock guard(store_.lock());
    for (int stage = static_cast<int>(first); stage <= static_cast<int>(SettingsStage::Backup); ++stage) {
        switch (static_cast<SettingsStage>(stage)) {
            case SettingsStage::BuiltIn:
                LoadText(sources_.builtInIni, "The built-in settings", SettingsStage::BuiltIn);
                break;
            case SettingsStage::LocalIni: {
                const auto beside = sources_.programFolder / kLocalIniName;
                LoadFile(beside, "INI file");
                if (sources_.userFolder) {
                    const auto user = *sources_.userFolder / kLocalIniName;
                    std::error_code ignored;
                    if (!std::filesystem::equivalent(user, beside, ignored)) LoadFile(user, "INI file");
                }
                break;
            }
            case SettingsStage::Language:
                LoadLanguageFile();
                break;
            case SettingsStage::Backup:
                LoadBackup();
                break;
        }
    }
}

bool CSettingsLoader::LoadIniFile() {
    // The upgrade edits the file itself: what the language question wrote is on the disk first.
    store_.Flush();
    CVsSingleLock guard(store_.lock());
    UpgradeRegistry(store_);
    LoadSettingsSources(SettingsStage::BuiltIn);
    if (BuildIsCurrent()) return true;

    const auto path = LocalIniPath();
    if (sources_.beforeQuestion) sources_.beforeQuestion();
    const std::string question =
        "Your local INI file " + Quoted(path) +
        " is out of date.\r\nPlease remove this file or update to the latest INI file "
        "before continuing.\r\n\r\nWould you like to have this INI file automatically removed?";
    if (!sources_.ask || !sources_.ask("Tessel INI file out of date", question)) return false;

    std::error_code error;
    std::filesystem::remove(path, error);
    LoadSettingsSources(SettingsStage::BuiltIn);
    if (!error && BuildIsCurrent()) return true;
    if (sources_.showError)
        sources_.showError("Tessel INI file error", "Could not remove INI file " + Quoted(path) + ".");
    return false;
}

SettingRect GetSettingRect(CSettingsStore& store, std::string_view prefix) {
    CVsSingleLock guard(store.lock());
    const std::string base(prefix);
    const auto read = [&](const char* field) {
        return static_cast<std::int32_t>(store.GetSettingInt(base + field, 0));
    };
    return {read(":x"), read(":y"), read(":width"), read(":height")};
}

void SetSettingRect(CSettingsStore& store, std::string_view prefix, const SettingRect& rect,
                    bool memoryOnly) {
    CVsSingleLock guard(store.lock());
    const std::string base(prefix);
    const auto write = [&](const char* field, std::int32_t value) {
        store.SetSettingInt(base + field, static_cast<std::uint32_t>(value), memoryOnly);
    };
    write(":x", rect.x);
    write(":y", rect.y);
    write(":width", rect.width);
    write(":height", rect.height);
}

std::uint32_t GetSettingColor(CSettingsStore& store, std::string_view prefix, std::uint32_t defaultColor) {
    CVsSingleLock guard(store.lock());
    const std::string base(prefix);
    const auto read = [&](const char* field, int shift) {
        return store.GetSettingInt(base + field, (defaultColor >> shift) & 0xFFU) & 0xFFU;
    };
    return read(":r", 0) | (read(":g", 8) << 8) | (read(":b", 16) << 16);
}

}  // namespace ringwell
