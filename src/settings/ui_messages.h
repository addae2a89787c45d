// The texts of the user-interface messages by numeric id, each the value of a "ui_messages:" setting
// (normally given by the language file), read once and then kept.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/text/vs_string.h"
#include "settings/settings_store.h"

namespace ringwell {

// The settings key of each id, from "ui_messages:DialTone" (0) to "ui_messages:YourPhoneNumberIs" (50).
extern const std::array<std::string_view, 51> kUiMessageKeys;

// The message's text; empty, and not kept, for an id outside the table. A text is kept even when empty
// and is not read again while the phone runs.
[[nodiscard]] CVsString LookupUiMessage(CSettingsStore& store, std::uint32_t id);
// The same on the program's store.
[[nodiscard]] CVsString GetUiMessage(std::uint32_t id);

}  // namespace ringwell
