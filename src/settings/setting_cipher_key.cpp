#include "settings/setting_cipher_key.h"

#include <sys/stat.h>

#include <array>
#include <cstddef>

#include "core/diagnostics/vs_trace.h"
#include "platform/atomic_file.h"
#include "platform/random_bytes.h"
#include "platform/user_folders.h"

namespace ringwell {

namespace {

constexpr char kFirstKeyChar = '!';
constexpr char kLastKeyChar = '~';
constexpr unsigned kKeyAlphabetSize = kLastKeyChar - kFirstKeyChar + 1;  // 94
// Bytes at or above this would favour the first characters of the alphabet; they are drawn again.
constexpr unsigned kUnbiasedLimit = 256U - 256U % kKeyAlphabetSize;
constexpr mode_t kPrivateFile = 0600;

bool IsValidKey(std::string_view text) {
    if (text.size() != kSettingCipherKeyLength) return false;
    for (const char c : text) {
        if (c < kFirstKeyChar || c > kLastKeyChar) return false;
    }
    return true;
}

void Trace(const std::filesystem::path& file, std::string_view what) {
    VsTrace("The settings key file \"" + file.string() + "\" " + std::string(what));
}

std::optional<std::string> StoreNewKey(const std::filesystem::path& file) {
    auto key = MakeSettingCipherKey();
    if (!key) {
        Trace(file,
              "was not made: the system gave no random bytes; passwords are kept until the phone closes.");
        return std::nullopt;
    }
    if (const auto error = platform::ReplaceFile(file, *key + "\n", kPrivateFile)) {
        Trace(file,
              "could not be written (" + error.message() + "); passwords are kept until the phone closes.");
        return std::nullopt;
    }
    return key;
}

}  // namespace

std::optional<std::filesystem::path> SettingCipherKeyPath() {
    auto folder = platform::UserFolder();
    if (!folder) return std::nullopt;
    return *folder / kSettingCipherKeyFileName;
}

std::optional<std::string> MakeSettingCipherKey() {
    std::string key;
    std::array<std::byte, 64> pool{};
    while (key.size() < kSettingCipherKeyLength) {
        if (!platform::FillRandomBytes(pool)) return std::nullopt;
        for (const std::byte b : pool) {
            const auto value = std::to_integer<unsigned>(b);
            if (value >= kUnbiasedLimit) continue;
            key += static_cast<char>(kFirstKeyChar + static_cast<char>(value % kKeyAlphabetSize));
            if (key.size() == kSettingCipherKeyLength) break;
        }
    }
    return key;
}

std::optional<std::string> ObtainSettingCipherKey(const std::filesystem::path& file) {
    std::error_code error;
    auto text = platform::ReadFile(file, error);
    if (!text) {
        if (error == std::errc::no_such_file_or_directory) return StoreNewKey(file);
        Trace(file, "could not be read (" + error.message() + ").");
        return std::nullopt;
    }
    std::string_view key(*text);
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.remove_suffix(1);
    if (!IsValidKey(key)) {
        // The old file is kept: values stored under it cannot be read with a new key, but they are not
        // thrown away either.
        std::filesystem::path aside = file;
        aside += ".unreadable";
        std::filesystem::rename(file, aside, error);
        if (error) {
            Trace(file, "holds no valid key and could not be moved aside (" + error.message() + ").");
            return std::nullopt;
        }
        Trace(file, "held no valid key; it was kept as \"" + aside.string() + "\" and a new key was made.");
        return StoreNewKey(file);
    }
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0 && (status.st_mode & 077) != 0)
        ::chmod(file.c_str(), kPrivateFile);
    return std::string(key);
}

}  // namespace ringwell
