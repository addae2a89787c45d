#include "platform/launch_at_login.h"

#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/user_folders.h"

namespace ringwell::platform {
namespace {

constexpr std::string_view kEntryName = "ringwell.desktop";

// The program as the entry's command: one quoted argument, so that the desktop runs the path as it is and
// never reads a space, a quote or a dollar in it as something else. Inside the quotes the command line
// escapes its reserved characters, the entry's string escapes every backslash again, and a percent sign
// is doubled so that it is not a field code.
std::optional<std::string> QuotedCommand(std::string_view path) {
    std::string command = "\"";
    for (const char c : path) {
        if (c == '\n' || c == '\r' || c == '\0') return std::nullopt;
        if (c == '"' || c == '`' || c == '$') {
            command += "\\\\";
        } else if (c == '\\') {
            command += "\\\\\\";
        } else if (c == '%') {
            command += '%';
        }
        command += c;
    }
    command += '"';
    return command;
}

}  // namespace

std::optional<std::filesystem::path> LaunchAtLoginEntry() {
    auto base = ConfigBaseFolder();
    if (!base) return std::nullopt;
    return *base / "autostart" / kEntryName;
}

bool IsLaunchAtLogin() {
    const auto entry = LaunchAtLoginEntry();
    std::error_code error;
    return entry && std::filesystem::is_regular_file(*entry, error);
}

std::error_code SetLaunchAtLogin(bool on, const std::filesystem::path& program) {
    const auto entry = LaunchAtLoginEntry();
    if (!entry) return std::make_error_code(std::errc::no_such_file_or_directory);
    std::error_code error;
    if (!on) {
        std::filesystem::remove(*entry, error);
        return error;
    }
    const auto command = QuotedCommand(program.string());
    if (!command) return std::make_error_code(std::errc::invalid_argument);
    std::filesystem::create_directories(entry->parent_path(), error);
    if (error) return error;
    const std::string text = "[Desktop Entry]\nType=Application\nName=Ringwell\nExec=" + *command +
                             "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return ReplaceFile(*entry, text, 0644);
}

std::error_code SetLaunchAtLogin(bool on) {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return error;
    return SetLaunchAtLogin(on, program);
}

}  // namespace ringwell::platform
