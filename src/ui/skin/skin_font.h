// The font of a skin element, from its ":FontFace", ":FontSize", ":Bold" and ":Italic" settings.
#pragma once

#include <QFont>
#include <string_view>

#include "settings/settings_store.h"

namespace ringwell {

inline constexpr std::string_view kDefaultSkinFontFace = "Arial";

// The face defaults to Arial; a size of 0 or less keeps the toolkit's size, a larger one is in pixels.
[[nodiscard]] QFont CreateSkinFont(const CSettingsStore& store, std::string_view element);

}  // namespace ringwell
