// Fills the settings store at start-up from its sources, each overriding the one before key by key: the
// built-in default INI text, "Tessel.ini" beside the program and then in the user's folder, the language
// file the user chose, and a backup settings text fetched over HTTP. Also the small composite settings
// (rectangles, colours) of the user interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/vs_string.h"
#include "settings/settings_store.h"

namespace ringwell {

inline constexpr std::string_view kLocalIniName = "Tessel.ini";

// What start-up gives the loader: where the files are, and how to ask the user and reach the network,
// which belong to layers above this one.
struct SettingsSources {
    std::string_view builtInIni;          // the program's default INI text; it must outlive the loader
    std::filesystem::path programFolder;  // the folder that holds the program
    std::optional<std::filesystem::path> userFolder;
    // The body of a successful request for the backup settings text; empty to skip that source.
    std::function<std::optional<std::string>(const CVsString& url)> fetch;
    // Asks a yes-or-no question (the out-of-date INI file); without it the answer is no.
    std::function<bool(std::string_view title, std::string_view text)> ask;
    std::function<void(std::string_view title, std::string_view text)> showError;
    // Runs before a question is asked (the owned mutex of "-m=").
    std::function<void()> beforeQuestion;
    // Whether the local INI file's build text is the program's own; null: their build values are compared.
    std::function<bool(std::string_view build)> isCurrentBuild;
};

// The sources by stage, in loading order.
enum class SettingsStage : int { BuiltIn = 0, LocalIni = 1, Language = 2, Backup = 3 };

class CSettingsLoader {
  public:
    CSettingsLoader(CSettingsStore& store, SettingsSources sources)
        : store_(store), sources_(std::move(sources)) {}

    // The whole start-up load: the registry upgrade, every source, the out-of-date check. False when
    // start-up must end (the user kept an out-of-date INI file, or it could not be removed).
    bool LoadIniFile();
    // Loads the sources from the given stage to the last.
    void LoadSettingsSources(SettingsStage first);

    // What was wrong with a source (unreadable, damaged, refused), one line each, for the diagnostics.
    // Each is also traced as it is found.
    [[nodiscard]] const std::vector<CVsString>& problems() const { return problems_; }

    // The local INI file that the out-of-date check concerns: the user's when there is one.
    [[nodiscard]] std::filesystem::path LocalIniPath() const;

  private:
    [[nodiscard]] bool BuildIsCurrent() const;
    void LoadFile(const std::filesystem::path& path, std::string_view what);
    void LoadText(std::string_view text, std::string_view what, SettingsStage stage);
    void Report(std::string text);
    void LoadLanguageFile();
    void LoadBackup();

    CSettingsStore& store_;
    SettingsSources sources_;
    std::vector<CVsString> problems_;
};

// A language file is named by a bare file name: a name that could reach another folder is refused.
[[nodiscard]] bool IsBareFileName(std::string_view name);

struct SettingRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const SettingRect&, const SettingRect&) = default;
};

// prefix + ":x", ":y", ":width", ":height", each 0 by default.
[[nodiscard]] SettingRect GetSettingRect(CSettingsStore& store, std::string_view prefix);
void SetSettingRect(CSettingsStore& store, std::string_view prefix, const SettingRect& rect, bool memoryOnly);
// prefix + ":r", ":g", ":b"; red in the lowest byte, then green and blue, the top byte zero. The default's
// bytes are the defaults of the three.
[[nodiscard]] std::uint32_t GetSettingColor(CSettingsStore& store, std::string_view prefix,
                                            std::uint32_t defaultColor);

}  // namespace ringwell
