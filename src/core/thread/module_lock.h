// The process-wide module lock, and the module-wide text that it guards, which the application base stores
// and replaces.
#pragma once

#include <string_view>

#include "core/text/vs_string.h"

namespace ringwell {

void VsLockModule();
void VsUnlockModule();

// A copy of the stored text, taken under the lock.
[[nodiscard]] CVsString VsGetModuleString();
void VsSetModuleString(std::string_view text);

}  // namespace ringwell
