// The texts of the dialogs, read from the settings so that a language file can replace them.
#pragma once

#include <QString>
#include <string_view>

namespace ringwell {

// The setting's text, or the given one when the setting is empty.
[[nodiscard]] QString DialogText(std::string_view key, std::string_view fallback);

// A dialog's word in its language section ("section:word"), or the word itself.
[[nodiscard]] QString SectionWord(std::string_view section, std::string_view word);

// Our UTF-8 text as the toolkit's.
[[nodiscard]] inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace ringwell
