#include "net/pointer_table.h"

#include <new>

namespace ringwell {

CVsPointerTable::CVsPointerTable(std::size_t maxLeaves, std::size_t maxMiddles)
    : maxLeaves_(maxLeaves), maxMiddles_(maxMiddles) {
    Init();
}

CVsPointerTable::~CVsPointerTable() = default;

void CVsPointerTable::Init() {
    try {
        root_ = std::make_unique<Root>();
    } catch (const std::bad_alloc&) {
        root_.reset();
    }
    leaves_ = 0;
    middles_ = 0;
}

void CVsPointerTable::Free() {
    root_.reset();
    leaves_ = 0;
    middles_ = 0;
}

const std::uint8_t* CVsPointerTable::FindByte(std::uint32_t v) const {
    if (!root_) return nullptr;
    const auto& middle = (*root_)[v >> 24];
    if (!middle) return nullptr;
    const auto& leaf = (*middle)[(v >> 12) & 0xFFFU];
    if (!leaf) return nullptr;
    return &(*leaf)[(v >> 3) & 0x1FFU];
}

std::uint8_t* CVsPointerTable::LocateByte(std::uint32_t v) {
    if (!root_) return nullptr;
    try {
        auto& middle = (*root_)[v >> 24];
        if (!middle) {
            if (middles_ >= maxMiddles_) return nullptr;
            middle = std::make_unique<Middle>();
            ++middles_;
        }
        auto& leaf = (*middle)[(v >> 12) & 0xFFFU];
        if (!leaf) {
            if (leaves_ >= maxLeaves_) return nullptr;
            leaf = std::make_unique<Leaf>();
            ++leaves_;
        }
        return &(*leaf)[(v >> 3) & 0x1FFU];
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CVsPointerTable::Test(std::uint32_t v) const {
    const std::uint8_t* byte = FindByte(v);
    return byte != nullptr && (*byte & BitMask(v)) != 0;
}

bool CVsPointerTable::Set(std::uint32_t v) {
    std::uint8_t* byte = LocateByte(v);
    if (byte == nullptr) return false;
    *byte = static_cast<std::uint8_t>(*byte | BitMask(v));
    return true;
}

bool CVsPointerTable::TestAndSet(std::uint32_t v) {
    if (Test(v)) return true;
    return !Set(v);
}

}  // namespace ringwell
