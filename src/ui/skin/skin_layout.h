// The layout of the main window read from the skin INI: where each element stands and the skin's colours.
// An element or colour that the text leaves out keeps its built-in place.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/skin/skin_rect.h"

namespace ringwell {

class SkinLayout {
  public:
    // The built-in layout; then each "[layout]" line "name=x,y,width,height" and each "[colours]" line
    // "name=#RRGGBB" of the text replaces the built-in one. The answer lists the lines it refused.
    std::vector<std::string> Load(std::string_view iniText);

    [[nodiscard]] SkinRect Rect(std::string_view element) const;
    // 0xRRGGBB.
    [[nodiscard]] std::uint32_t Colour(std::string_view name) const;
    [[nodiscard]] std::int32_t Width() const { return width_; }
    [[nodiscard]] std::int32_t Height() const { return height_; }

  private:
    std::map<std::string, SkinRect, std::less<>> rects_;
    std::map<std::string, std::uint32_t, std::less<>> colours_;
    std::int32_t width_ = 240;
    std::int32_t height_ = 480;
};

// The dial pad's keys in three columns and four rows, read left to right and top to bottom.
inline constexpr std::string_view kDialPadKeys = "123456789*0#";

// Where a key of the dial pad stands inside the skin's "dial_pad"; empty for a character not on the pad.
[[nodiscard]] SkinRect DialPadKeyRect(const SkinLayout& skin, char key);

}  // namespace ringwell
