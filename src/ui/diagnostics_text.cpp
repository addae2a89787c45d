#include "ui/diagnostics_text.h"

namespace ringwell {

DiagnosticsText::DiagnosticsText(DiagnosticsTextSettings settings) : settings_(settings) {
    if (!settings_.allowed) return;
    text_.append(kNotice).append("\r\n").append(kProductLine).append("\r\n\r\n");
}

bool DiagnosticsText::Append(std::string_view text) {
    if (!settings_.allowed || !updatesEnabled_) return false;
    text_.append(text);
    if (text_.size() > settings_.trimThreshold) {
        const std::size_t keep =
            settings_.lengthAfterTrim < text_.size() ? settings_.lengthAfterTrim : text_.size();
        text_.erase(0, text_.size() - keep);
    }
    return true;
}

}  // namespace ringwell
