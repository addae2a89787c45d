// Carries out the settings commands that the provider sends (web-service answers, the skin's "apply"
// sections): map entries keyed "section:store:verb:name", where store is "registry" (persist), "memory"
// (memory-only) or "menu" (open a settings menu), and verb one of "dword", "string", "password",
// "delete" and "unlock".
#pragma once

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
void ExecuteSettingsCommand(CSettingsStore& store, std::string_view prefix, const SettingsMap& commands,
                            const SettingsMenuTarget* menuTarget, bool allowUnlock);

// The commands held in the store's own memory map (the skin's "apply" sections), without unlocking. The
// walk is over a copy, since the commands change the very map they come from.
void ApplySettingsCommands(CSettingsStore& store, std::string_view prefix,
                           const SettingsMenuTarget* menuTarget);
void ApplySettingsCommands(std::string_view prefix, const SettingsMenuTarget* menuTarget);

}  // namespace ringwell
