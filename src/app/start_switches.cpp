#include "app/start_switches.h"

#include "core/text/ascii.h"

namespace ringwell {
namespace {

bool HasPrefixNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool IsAcceptableSettingsRoot(std::string_view path) {
    if (path.empty() || path.size() >= kSettingsRootCapacity) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('\\', start);
        const std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (name.empty() || name == "." || name == "..") return false;
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F || c == '/') return false;
        }
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

StartSwitches ReadStartSwitches(std::span<const std::string> arguments) {
    StartSwitches switches;
    bool havePending = false;
    for (const std::string& argument : arguments) {
        const std::string_view text(argument);
        if (HasPrefixNoCase(text, "-m=")) {
            switches.ownedMutexName = text.substr(3);
        } else if (HasPrefixNoCase(text, "-r=")) {
            const std::string_view root = text.substr(3);
            if (IsAcceptableSettingsRoot(root)) {
                switches.settingsRoot = std::string(root);
                switches.settingsRootRefused = false;
            } else {
                switches.settingsRoot.reset();
                switches.settingsRootRefused = true;
            }
        } else if (EqualsNoCase(text, "-headless")) {
            switches.headless = true;
        } else if (EqualsNoCase(text, "-language")) {
            switches.chooseLanguage = true;
        } else if (!text.starts_with('-')) {
            if (!havePending) switches.pendingArgument = argument;
            havePending = true;
        }
    }
    return switches;
}

}  // namespace ringwell
