#include "settings/setting_address.h"

namespace ringwell {

void GetSettingAddress(CSettingsStore& store, std::string_view key, CVsInetAddress& address,
                       std::string_view defaultText, std::uint16_t defaultPort) {
    const auto text = store.GetSetting(key, defaultText);
    address.Resolve(text.view(), defaultPort);
}

void ApplyPortSetting(CSettingsStore& store, std::string_view key, CVsInetAddress& address,
                      std::uint16_t defaultPort) {
    const auto port = store.GetSettingInt(key, 0);
    if (port != 0) {
        address.SetPort(static_cast<std::uint16_t>(port & 0xFFFFU));
    } else if (address.GetPort() == 0) {
        address.SetPort(defaultPort);
    }
}

}  // namespace ringwell
