// The keys that the settings name by virtual-key code, as the toolkit knows them.
#pragma once

#include <QtCore/qnamespace.h>

#include <cstdint>
#include <optional>

namespace ringwell {

// The toolkit's key of a virtual-key code: the letters, the digits of the main block, F1 to F24, the space
// bar, Shift, Control, Alt, Tab, Return, Backspace, Escape, Pause, and the keys of the editing and arrow
// blocks. Nothing for any other code.
[[nodiscard]] std::optional<Qt::Key> KeyOfVirtualKey(std::uint32_t code);

}  // namespace ringwell
