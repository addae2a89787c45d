#include "media/audio/audio_settings.h"

#include "settings/settings_accessors.h"

namespace ringwell {

std::int32_t StoreAudioSettings::GetInt(std::string_view key, std::int32_t defaultValue) const {
    return static_cast<std::int32_t>(GetSettingInt(key, static_cast<std::uint32_t>(defaultValue)));
}

CVsString StoreAudioSettings::GetText(std::string_view key, std::string_view defaultValue) const {
    return GetSetting(key, defaultValue);
}

void StoreAudioSettings::SetTemporary(std::string_view key, std::int32_t value) {
    SetSettingInt(key, static_cast<std::uint32_t>(value), true);
}

void StoreAudioSettings::Restore(std::string_view key) { RestoreSetting(key); }

}  // namespace ringwell
