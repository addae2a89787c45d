// The diagnostics text of the user interface: the diagnostic lines that every part of the phone sends to
// the UI, kept in memory and trimmed to its newest part so that it never grows without end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ringwell {

struct DiagnosticsTextSettings {
    bool allowed = true;                  // "settings:AllowDiagnosticWindow"
    std::size_t trimThreshold = 50000;    // "diagnostics_window:TrimDiagnosticWindowWhenLengthTooBigInChars"
    std::size_t lengthAfterTrim = 10000;  // "diagnostics_window:DiagnosticWindowLengthInCharsAfterTrim"
};

class DiagnosticsText {
  public:
    // The first line of the text, before the product line.
    static constexpr std::string_view kNotice = "Diagnostic messages of this phone follow.";
    static constexpr std::string_view kProductLine = "Tessel release 1103v build stamp 99999";

    explicit DiagnosticsText(DiagnosticsTextSettings settings = {});

    // Appends the text unless the text is not allowed or updates are off; true when it was taken.
    bool Append(std::string_view text);
    // Empties the text, the header included.
    void Clear() { text_.clear(); }
    void SetUpdatesEnabled(bool enabled) { updatesEnabled_ = enabled; }
    [[nodiscard]] bool AreUpdatesEnabled() const { return updatesEnabled_; }
    // A phone that does not allow the text keeps none, and its window never shows.
    [[nodiscard]] bool IsAllowed() const { return settings_.allowed; }

    [[nodiscard]] const std::string& Text() const { return text_; }

  private:
    DiagnosticsTextSettings settings_;
    bool updatesEnabled_ = true;
    std::string text_;
};

}  // namespace ringwell
