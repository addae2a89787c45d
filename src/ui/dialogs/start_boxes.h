// The message boxes of the start, which come before the main window and so have no owner: a yes-or-no
// question and an error. Both need the toolkit to be running.
#pragma once

#include <string_view>

class QWidget;

namespace ringwell {

// True for Yes. `standing` (the splash, or null) steps aside while the box is up.
[[nodiscard]] bool AskYesNo(std::string_view title, std::string_view text, QWidget* standing = nullptr);
void ShowErrorBox(std::string_view title, std::string_view text, QWidget* standing = nullptr);

}  // namespace ringwell
