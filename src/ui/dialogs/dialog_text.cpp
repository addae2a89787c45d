#include "ui/dialogs/dialog_text.h"

#include "settings/settings_accessors.h"

namespace ringwell {

QString DialogText(std::string_view key, std::string_view fallback) {
    const CVsString text = GetSetting(key, fallback);
    const std::string_view shown = text.IsEmpty() ? fallback : text.view();
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

}  // namespace ringwell
