// The texts that name the other party of a line on the display.
#pragma once

#include <string>
#include <string_view>

#include "ui/ui_line_record.h"

namespace ringwell {

// An address as the display shows it: without the scheme, which every address has.
[[nodiscard]] std::string ShownAddress(std::string_view address);

// The caller id text of a line: the other party's name, else its address, else what was dialled. With
// displayAfterAt clear only what stands before the first "@" is shown, so a provider can keep its host
// names off the display.
[[nodiscard]] std::string CallerIdText(const CUiLineRecord& record, bool displayAfterAt);

}  // namespace ringwell
