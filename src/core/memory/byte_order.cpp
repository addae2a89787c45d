#include "core/memory/byte_order.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace ringwell {

bool CopyReversed(std::span<std::byte> destination, std::span<const std::byte> source) {
    if (destination.size() < source.size()) return false;
    if (source.empty()) return true;
    const std::byte* from = source.data();
    const std::byte* to = destination.data();
    const bool overlap = std::less<>{}(from, to + source.size()) && std::less<>{}(to, from + source.size());
    if (!overlap) {
        std::reverse_copy(source.begin(), source.end(), destination.begin());
    } else if (from == to) {
        std::reverse(destination.begin(), destination.begin() + static_cast<std::ptrdiff_t>(source.size()));
    } else {
        const std::vector<std::byte> copy(source.begin(), source.end());
        std::reverse_copy(copy.begin(), copy.end(), destination.begin());
    }
    return true;
}

}  // namespace ringwell
