#include "app/settings_reader.h"

#include "settings/settings_accessors.h"

namespace ringwell {

CVsString StoreSettingsReader::GetText(std::string_view key, std::string_view defaultValue) const {
    return GetSetting(key, defaultValue);
}

std::uint32_t StoreSettingsReader::GetNumber(std::string_view key, std::uint32_t defaultValue) const {
    return GetSettingInt(key, defaultValue);
}

}  // namespace ringwell
