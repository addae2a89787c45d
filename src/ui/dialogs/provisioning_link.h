// Links that the provider's dialogs and messages open. Such a link may have come in a server's reply, and
// the desktop's handler would open anything: only web pages go out, a link from a reply cannot pull a
// password or a cookie into its URL, and a session id goes in last, escaped, by the HTTP manager.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_store.h"

namespace ringwell {

struct LinkToOpen {
    // Expanded, ready to open; or, when a session id is needed, the template for the HTTP manager.
    std::string url;
    bool needsSessionId = false;
};

enum class LinkSource { Settings, Reply };

// Nothing when the link is empty or is not a web page once expanded.
[[nodiscard]] std::optional<LinkToOpen> PrepareLink(CSettingsStore& store, std::string_view link,
                                                    LinkSource source, std::uint32_t nat);

}  // namespace ringwell
