#include "ui/virtual_key.h"

#include <array>
#include <utility>

namespace ringwell {
namespace {

constexpr std::uint32_t kVirtualKey0 = 0x30;
constexpr std::uint32_t kVirtualKey9 = 0x39;
constexpr std::uint32_t kVirtualKeyA = 0x41;
constexpr std::uint32_t kVirtualKeyZ = 0x5A;
constexpr std::uint32_t kVirtualKeyF1 = 0x70;
constexpr std::uint32_t kVirtualKeyF24 = 0x87;

constexpr std::array<std::pair<std::uint32_t, Qt::Key>, 19> kNamedKeys = {{
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},    {0x0D, Qt::Key_Return},   {0x10, Qt::Key_Shift},
    {0x11, Qt::Key_Control},   {0x12, Qt::Key_Alt},    {0x13, Qt::Key_Pause},    {0x1B, Qt::Key_Escape},
    {0x20, Qt::Key_Space},     {0x21, Qt::Key_PageUp}, {0x22, Qt::Key_PageDown}, {0x23, Qt::Key_End},
    {0x24, Qt::Key_Home},      {0x25, Qt::Key_Left},   {0x26, Qt::Key_Up},       {0x27, Qt::Key_Right},
    {0x28, Qt::Key_Down},      {0x2D, Qt::Key_Insert}, {0x2E, Qt::Key_Delete},
}};

}  // namespace

std::optional<Qt::Key> KeyOfVirtualKey(std::uint32_t code) {
    // Letters and digits have the same codes in both.
    if ((code >= kVirtualKey0 && code <= kVirtualKey9) || (code >= kVirtualKeyA && code <= kVirtualKeyZ))
        return static_cast<Qt::Key>(code);
    if (code >= kVirtualKeyF1 && code <= kVirtualKeyF24)
        return static_cast<Qt::Key>(Qt::Key_F1 + static_cast<int>(code - kVirtualKeyF1));
    for (const auto& [virtualKey, key] : kNamedKeys) {
        if (virtualKey == code) return key;
    }
    return std::nullopt;
}

}  // namespace ringwell
