// Network addresses and ports kept in settings ("hosts:ListenSIPAddress", "hosts:ListenSIPPort").
#pragma once

#include <cstdint>
#include <string_view>

#include "net/inet_address.h"
#include "settings/settings_store.h"

namespace ringwell {

// The address named by the setting's text (host[:port]), the default port when the text names none. The
// text is read under the store lock; a host name is resolved after the lock is left, so that a slow name
// server never holds up other threads' settings. Hold no store lock around a call that may resolve.
void GetSettingAddress(CSettingsStore& store, std::string_view key, CVsInetAddress& address,
                       std::string_view defaultText, std::uint16_t defaultPort);

// A non-zero port setting replaces the address's port (its low 16 bits); otherwise an address without a
// port takes the default port.
void ApplyPortSetting(CSettingsStore& store, std::string_view key, CVsInetAddress& address,
                      std::uint16_t defaultPort);

}  // namespace ringwell
