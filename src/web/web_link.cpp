#include "web/web_link.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#include <vector>

#include "core/text/ascii.h"

namespace ringwell {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool ContainsNoCase(std::string_view text, std::string_view word) {
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
        if (EqualsNoCase(text.substr(i, word.size()), word)) return true;
    return false;
}

bool IsSecretKey(std::string_view key) {
    return ContainsNoCase(key, "password") || ContainsNoCase(key, "cookie") || ContainsNoCase(key, "session");
}

// The length of the secret macro at the start of the text, 0 when none begins there.
std::size_t SecretMacroLength(std::string_view text) {
    constexpr std::string_view kCookies = "$cookies$";
    if (StartsWithNoCase(text, kCookies)) return kCookies.size();
    for (const std::string_view opening : {"$password:", "$string:", "$dword:"}) {
        if (!StartsWithNoCase(text, opening)) continue;
        const auto close = text.find('$', opening.size());
        if (close == std::string_view::npos) return 0;
        const bool secret =
            opening == "$password:" || IsSecretKey(text.substr(opening.size(), close - opening.size()));
        return secret ? close + 1 : 0;
    }
    return 0;
}

}  // namespace

bool IsWebLink(std::string_view url) {
    std::size_t hostStart = 0;
    if (StartsWithNoCase(url, "http://"))
        hostStart = 7;
    else if (StartsWithNoCase(url, "https://"))
        hostStart = 8;
    else
        return false;
    for (const char c : url) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return false;
    }
    const auto hostEnd = url.find_first_of("/?#", hostStart);
    return (hostEnd == std::string_view::npos ? url.size() : hostEnd) > hostStart;
}

bool IsFileInFolders(const std::filesystem::path& file, std::span<const std::filesystem::path> folders) {
    std::error_code error;
    const auto real = std::filesystem::canonical(file, error);
    if (error || !std::filesystem::is_regular_file(real, error)) return false;
    for (const auto& folder : folders) {
        const auto base = std::filesystem::canonical(folder, error);
        if (error) continue;
        const auto relative = real.lexically_relative(base);
        if (!relative.empty() && *relative.begin() != "..") return true;
    }
    return false;
}

bool OpenWithDesktop(std::string_view target) {
    std::string program = "xdg-open";
    std::string argument(target);
    std::vector<char*> argv = {program.data(), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) return false;
    // The handler may run as long as the browser does; it is waited for away from the caller's thread.
    std::thread([pid] {
        int status = 0;
        (void)waitpid(pid, &status, 0);
    }).detach();
    return true;
}

std::string StripSecretMacros(std::string_view link) {
    std::string text(link);
    // Taking one macro out can join the text around it into another, so the pass repeats until none is left.
    for (bool changed = true; changed;) {
        changed = false;
        std::string out;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t length = SecretMacroLength(std::string_view(text).substr(at));
            if (length != 0) {
                at += length;
                changed = true;
            } else {
                out += text[at++];
            }
        }
        text = std::move(out);
    }
    return text;
}

}  // namespace ringwell
