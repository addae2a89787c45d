// The debug trace: one line of text to standard error for whoever watches the phone run.
#pragma once

#include <string_view>

namespace ringwell {

class CVsString;

// Writes "--> " and the text and a line end to standard error as one write, so lines from several threads
// never mix. Nothing is written once the process is quiet. Error sinks never see trace lines.
void VsTrace(std::string_view text);

// Silences the trace and the error sinks for the rest of the process; nothing clears it.
void VsSetQuiet();
[[nodiscard]] bool VsIsQuiet();

}  // namespace ringwell
