#include "ui/dialogs/dialog_text.h"

#include <string>

#include "settings/settings_accessors.h"

namespace ringwell {

QString DialogText(std::string_view key, std::string_view fallback) {
    const CVsString text = GetSetting(key, fallback);
    const std::string_view shown = text.IsEmpty() ? fallback : text.view();
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

QString SectionWord(std::string_view section, std::string_view word) {
    std::string key(section);
    key += ':';
    key += word;
    return DialogText(key, word);
}

}  // namespace ringwell
