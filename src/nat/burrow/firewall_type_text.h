// The user-interface message of each firewall type: its key among the "ui_messages" texts and the English
// text that stands when the language has none.
#pragma once

#include <string_view>

#include "components/firewall_type.h"
#include "core/text/vs_string.h"
#include "settings/settings_reader.h"

namespace ringwell {

struct FirewallTypeMessage {
    std::string_view key;
    std::string_view english;
};

[[nodiscard]] FirewallTypeMessage FirewallTypeMessageOf(FirewallType type);

// The text shown for the type; none for a type that was not discovered, which has nothing to show.
[[nodiscard]] CVsString ShowFirewallType(const ISettingsReader& texts, FirewallType type);

}  // namespace ringwell
