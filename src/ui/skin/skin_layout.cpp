#include "ui/skin/skin_layout.h"

#include <charconv>
#include <optional>

#include "core/text/ascii.h"
#include "settings/settings_map.h"
#include "settings/settings_text_loader.h"

namespace ringwell {
namespace {

struct BuiltInRect {
    std::string_view name;
    SkinRect rect;
};

// The calm default skin: a status strip, the display, the dial field, the line choice, the call keys,
// the feature keys, and the dial pad.
constexpr BuiltInRect kBuiltInRects[] = {
    {"status_area", {0, 0, 240, 24}},           {"menu_button", {204, 0, 36, 24}},
    {"display_area", {8, 28, 224, 100}},        {"dial_field", {8, 136, 224, 32}},
    {"line_button_1", {8, 176, 108, 28}},       {"line_button_2", {124, 176, 108, 28}},
    {"call_button", {8, 212, 108, 40}},         {"hangup_button", {124, 212, 108, 40}},
    {"transfer_button", {8, 260, 52, 30}},      {"attended_transfer_button", {65, 260, 52, 30}},
    {"conference_button", {123, 260, 52, 30}},  {"redial_button", {180, 260, 52, 30}},
    {"mute_button", {8, 296, 52, 30}},          {"dnd_button", {65, 296, 52, 30}},
    {"auto_answer_button", {123, 296, 52, 30}}, {"auto_conference_button", {180, 296, 52, 30}},
    {"refuse_button", {8, 332, 108, 28}},       {"forward_button", {124, 332, 108, 28}},
    {"dial_pad", {8, 368, 224, 104}},           {"speaker_button", {12, 100, 24, 24}},
    {"microphone_button", {204, 100, 24, 24}},  {"speaker_area_ce", {12, 46, 28, 76}},
    {"speaker_knob_ce", {12, 46, 28, 8}},       {"microphone_area_ce", {200, 46, 28, 76}},
    {"microphone_knob_ce", {200, 46, 28, 8}},   {"hide_button", {168, 0, 36, 24}},
    {"speaker_background", {12, 32, 28, 90}},   {"microphone_background", {200, 32, 28, 90}},
    {"slider_hit_mask", {0, 0, 28, 12}},
};

struct BuiltInColour {
    std::string_view name;
    std::uint32_t rgb;
};

constexpr BuiltInColour kBuiltInColours[] = {
    {"background", 0xF3F5F7},   {"panel", 0xFFFFFF},    {"panel_border", 0xD9DEE3},
    {"text", 0x1F2933},         {"text_dim", 0x6B7785}, {"accent", 0x2F6FDE},
    {"call", 0x2E9E5B},         {"hangup", 0xD64545},   {"key", 0xE6EAEE},
    {"key_text", 0x1F2933},     {"key_on", 0x2F6FDE},   {"registered", 0x2E9E5B},
    {"unregistered", 0xB0B8C1}, {"meter", 0x2F6FDE},    {"background_alternative", 0xE9EEF6},
};

bool ParseInt(std::string_view text, std::int32_t& value) {
    while (!text.empty() && IsSpaceAscii(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpaceAscii(text.back())) text.remove_suffix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::optional<SkinRect> ParseRect(std::string_view text) {
    std::int32_t parts[4];
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = text.find(',');
        const std::string_view part = i < 3 ? text.substr(0, comma) : text;
        if ((i < 3 && comma == std::string_view::npos) || !ParseInt(part, parts[i])) return std::nullopt;
        if (i < 3) text.remove_prefix(comma + 1);
    }
    if (parts[2] < 0 || parts[3] < 0) return std::nullopt;
    return SkinRect{parts[0], parts[1], parts[2], parts[3]};
}

std::optional<std::uint32_t> ParseColour(std::string_view text) {
    if (text.size() != 7 || text.front() != '#') return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
    if (error != std::errc() || end != text.data() + 7) return std::nullopt;
    return value;
}

}  // namespace

std::vector<std::string> SkinLayout::Load(std::string_view iniText) {
    rects_.clear();
    colours_.clear();
    for (const auto& [name, rect] : kBuiltInRects) rects_.emplace(std::string(name), rect);
    for (const auto& [name, rgb] : kBuiltInColours) colours_.emplace(std::string(name), rgb);

    std::vector<std::string> refused;
    SettingsMap map = MakeSettingsMap();
    LoadSettingsText(iniText, map, true, true);
    for (const auto& entry : map) {
        const std::string_view full = entry.key.view();
        const CVsString& value = entry.value;
        const std::size_t colon = full.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view section = full.substr(0, colon);
        const std::string name(full.substr(colon + 1));
        if (CompareNoCase(section, "layout") == 0) {
            if (const auto rect = ParseRect(value.view()))
                rects_[name] = *rect;
            else
                refused.push_back(std::string(full) + "=" + value.str());
        } else if (CompareNoCase(section, "colours") == 0) {
            if (const auto rgb = ParseColour(value.view()))
                colours_[name] = *rgb;
            else
                refused.push_back(std::string(full) + "=" + value.str());
        } else if (CompareNoCase(section, "window") == 0) {
            std::int32_t number = 0;
            if (!ParseInt(value.view(), number) || number <= 0)
                refused.push_back(std::string(full) + "=" + value.str());
            else if (CompareNoCase(name, "Width") == 0)
                width_ = number;
            else if (CompareNoCase(name, "Height") == 0)
                height_ = number;
        }
    }
    return refused;
}

SkinRect SkinLayout::Rect(std::string_view element) const {
    const auto found = rects_.find(element);
    if (found != rects_.end()) return found->second;
    for (const auto& [name, rect] : kBuiltInRects) {
        if (name == element) return rect;
    }
    return {};
}

SkinRect DialPadKeyRect(const SkinLayout& skin, char key) {
    const std::size_t index = kDialPadKeys.find(key);
    if (key == '\0' || index == std::string_view::npos) return {};
    const SkinRect pad = skin.Rect("dial_pad");
    constexpr std::int32_t kGap = 4;
    const std::int32_t keyWidth = (pad.width - 2 * kGap) / 3;
    const std::int32_t keyHeight = (pad.height - 3 * kGap) / 4;
    const auto column = static_cast<std::int32_t>(index % 3);
    const auto row = static_cast<std::int32_t>(index / 3);
    return {pad.x + column * (keyWidth + kGap), pad.y + row * (keyHeight + kGap), keyWidth, keyHeight};
}

std::uint32_t SkinLayout::Colour(std::string_view name) const {
    const auto found = colours_.find(name);
    if (found != colours_.end()) return found->second;
    for (const auto& [builtIn, rgb] : kBuiltInColours) {
        if (builtIn == name) return rgb;
    }
    return 0;
}

}  // namespace ringwell
