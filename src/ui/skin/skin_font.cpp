#include "ui/skin/skin_font.h"

#include <cstdint>
#include <string>

namespace ringwell {

QFont CreateSkinFont(const CSettingsStore& store, std::string_view element) {
    const std::string base(element);
    QFont font(QString::fromUtf8(store.GetSetting(base + ":FontFace", kDefaultSkinFontFace).c_str()));
    const auto size = static_cast<std::int32_t>(store.GetSettingInt(base + ":FontSize", 0));
    if (size > 0) font.setPixelSize(size);
    font.setBold(store.GetSettingBool(base + ":Bold", false));
    font.setItalic(store.GetSettingBool(base + ":Italic", false));
    return font;
}

}  // namespace ringwell
