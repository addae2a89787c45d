// A decoded picture handed to the user interface, such as the provisioning security image: rows of
// 0xAARRGGBB pixels, top row first.
#pragma once

#include <cstdint>
#include <vector>

namespace ringwell {

struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;  // width * height entries
};

}  // namespace ringwell
