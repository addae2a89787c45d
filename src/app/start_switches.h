// The switches of the phone's command line, read once at start.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ringwell {

// The settings root path is a registry path of at most this many characters, less one.
inline constexpr std::size_t kSettingsRootCapacity = 780;

struct StartSwitches {
    std::string ownedMutexName;               // "-m="
    std::optional<std::string> settingsRoot;  // "-r=", when it was acceptable
    bool settingsRootRefused = false;         // "-r=" named something that is not a settings root
    bool headless = false;                    // "-headless"
    bool chooseLanguage = false;              // "-language"
    std::string pendingArgument;              // the first argument not beginning with "-"
};

// Every argument after the program's name, in order. The prefixes and the two words compare without
// regard to case; unknown switches are ignored; of several plain arguments the first wins.
[[nodiscard]] StartSwitches ReadStartSwitches(std::span<const std::string> arguments);

// A settings root is a registry path below the user's root: backslash-separated names of printable
// characters, none of them "." or "..", no "/", shorter than kSettingsRootCapacity. It never names a file.
[[nodiscard]] bool IsAcceptableSettingsRoot(std::string_view path);

}  // namespace ringwell
