// A rectangle of the skin in logical pixels of the main window: x, y, width, height.
#pragma once

#include <cstdint>

namespace ringwell {

struct SkinPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct SkinRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    [[nodiscard]] bool Contains(SkinPoint p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    [[nodiscard]] SkinRect Grown(std::int32_t by) const {
        return {x - by, y - by, width + 2 * by, height + 2 * by};
    }
    [[nodiscard]] bool IsEmpty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const SkinRect&, const SkinRect&) = default;
};

}  // namespace ringwell
