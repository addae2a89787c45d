// Carries out the settings commands that the provider sends (web-service answers, the skin's "apply"
// sections): map entries keyed "section:store:verb:name", where store is "registry" (persist), "memory"
// (memory-only) or "menu" (open a settings menu), and verb one of "dword", "string", "password",
// "delete" and "unlock".
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "core/text/vs_string.h"
#include "settings/settings_map.h"
#include "settings/settings_store.h"

namespace ringwell {

// Asked to open a settings menu: given "menu name:section".
using SettingsMenuTarget = std::function<void(const CVsString&)>;

// Walks the commands in the map's order. With a prefix, only sections that begin with it take part, and
// lose it. A "menu" command needs a menu target; "unlock" needs allowUnlock. A bad command is passed over.
// The number of commands carried out (or handed to the menu target) tells the caller whether the
// managers have settings to read again.
std::size_t ExecuteSettingsCommand(CSettingsStore& store, std::string_view prefix,
                                   const SettingsMap& commands, const SettingsMenuTarget* menuTarget,
                                   bool allowUnlock);

// The commands held in the store's own memory map (the skin's "apply" sections), without unlocking. The
// walk is over a copy, since the commands change the very map they come from.
std::size_t ApplySettingsCommands(CSettingsStore& store, std::string_view prefix,
                                  const SettingsMenuTarget* menuTarget);
std::size_t ApplySettingsCommands(std::string_view prefix, const SettingsMenuTarget* menuTarget);

// The skin's commands for a phone on a broadband connection, which this phone always is: its sections
// named this prefix and a codec's section name.
inline constexpr std::string_view kBroadbandSettingsPrefix = "apply_broadband_settings_";

}  // namespace ringwell
