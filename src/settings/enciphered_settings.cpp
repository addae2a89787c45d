#include "settings/enciphered_settings.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/diagnostics/vs_trace.h"
#include "core/system/vs_memory_buffer.h"
#include "net/cipher_stream.h"
#include "settings/setting_cipher_key.h"
#include "settings/settings_accessors.h"

namespace ringwell {

namespace {

constexpr int kKeyType = 3;    // three keys
constexpr int kUnitCount = 3;  // 24-byte units

// The key text, read or made once and kept by the store; nothing when it cannot be had.
const std::string* CipherKey(CSettingsStore& store) {
    auto& key = store.cipherKey();
    if (!key) {
        if (const auto path = SettingCipherKeyPath()) {
            key = ObtainSettingCipherKey(*path);
        } else {
            VsTrace("No user folder for the settings key; passwords are kept until the phone closes.");
        }
    }
    return key ? &*key : nullptr;
}

// The plain text of a stored block; empty when it does not decipher to a block of the stored layout
// (written under another key, or damaged).
std::string Decipher(std::string_view keyText, const std::vector<std::uint8_t>& stored,
                     std::string_view name) {
    CVsMemoryBuffer input(kEncipheredBlockSize);
    if (!input.Append(std::as_bytes(std::span(stored)))) return {};
    std::array<std::byte, kEncipheredBlockSize + 2> plain{};
    CVsCipher cipher;
    cipher.InitDecrypt(keyText, &input, kKeyType, kUnitCount);
    std::size_t done = 0;
    const bool read = cipher.Read(std::span(plain).first(kEncipheredBlockSize), done);
    cipher.Finish();
    if (!read || done < kEncipheredBlockSize || plain[kEncipheredBlockSize - 1] != std::byte{0} ||
        plain[kEncipheredBlockSize - 2] != std::byte{0}) {
        VsTrace("The stored value of \"" + std::string(name) + "\" could not be deciphered; it is ignored.");
        return {};
    }
    const char* text = reinterpret_cast<const char*>(plain.data());
    return std::string(text, ::strnlen(text, kEncipheredBlockSize));
}

std::vector<std::uint8_t> Encipher(std::string_view keyText, std::string_view value) {
    std::array<std::byte, kEncipheredBlockSize> plain{};
    const std::size_t length = std::min(value.size(), kEncipheredValueLimit);
    std::memcpy(plain.data(), value.data(), length);
    CVsMemoryBuffer output(kEncipheredBlockSize);
    CVsCipher cipher;
    cipher.InitEncrypt(keyText, &output, kKeyType, kUnitCount);
    std::size_t done = 0;
    const bool written = cipher.Write(plain, done);
    cipher.Finish();
    // The plain block must not linger in freed memory.
    std::fill(plain.begin(), plain.end(), std::byte{0});
    if (!written || done != plain.size()) return {};
    const auto bytes = output.bytes();
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return {first, first + bytes.size()};
}

}  // namespace

CVsString GetEncipheredSetting(CSettingsStore& store, std::string_view key, std::string_view defaultValue) {
    CVsSingleLock guard(store.lock());
    std::string result;
    if (!store.HasPermanentSetting(key)) {
        const auto stored = store.ReadBinary(key);
        if (stored && !stored->empty()) {
            if (const std::string* keyText = CipherKey(store)) result = Decipher(*keyText, *stored, key);
        }
    }
    if (result.empty()) return store.GetSetting(key, defaultValue, false);
    return CVsString(std::move(result));
}

void SetEncipheredSetting(CSettingsStore& store, std::string_view key, std::string_view value,
                          bool memoryOnly) {
    CVsSingleLock guard(store.lock());
    if (memoryOnly) {
        store.SetSetting(key, value, true);
        return;
    }
    const std::string* keyText = CipherKey(store);
    std::vector<std::uint8_t> stored;
    if (keyText != nullptr) stored = Encipher(*keyText, value);
    if (stored.empty()) {
        VsTrace("The setting \"" + std::string(key) +
                "\" is kept until the phone closes: it cannot be stored enciphered.");
        store.SetSetting(key, value, true);
        return;
    }
    // One change: the memory value goes back as the restore step would take it, and the enciphered value
    // replaces the stored one without the old being removed first.
    store.WriteBinary(key, stored);
}

CVsString GetEncipheredSetting(std::string_view key, std::string_view defaultValue) {
    auto* store = GetSettingsStore();
    return store != nullptr ? GetEncipheredSetting(*store, key, defaultValue) : CVsString(defaultValue);
}

void SetEncipheredSetting(std::string_view key, std::string_view value, bool memoryOnly) {
    if (auto* store = GetSettingsStore()) SetEncipheredSetting(*store, key, value, memoryOnly);
}

}  // namespace ringwell
