#include "settings/settings_reader.h"

#include "settings/settings_accessors.h"

namespace ringwell {

CVsString StoreSettingsReader::GetSetting(std::string_view key, std::string_view defaultValue) const {
    return ringwell::GetSetting(key, defaultValue);
}

std::int32_t StoreSettingsReader::GetSettingInt(std::string_view key, std::int32_t defaultValue) const {
    return static_cast<std::int32_t>(ringwell::GetSettingInt(key, static_cast<std::uint32_t>(defaultValue)));
}

}  // namespace ringwell
