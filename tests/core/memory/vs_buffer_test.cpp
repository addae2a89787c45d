#include "core/memory/vs_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ringwell {
namespace {

bool AllZero(std::span<const std::byte> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
}

TEST(VsBuffer, AllocatesZeroFilledAlignedBlocks) {
    for (std::size_t size : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
        auto buffer = CVsBuffer::Allocate(size);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->size(), size);
        EXPECT_TRUE(AllZero(buffer->bytes()));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->data()) % alignof(std::max_align_t), 0U)
            << "a block must hold any field at its natural place";
    }
    auto empty = CVsBuffer::Allocate(0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_TRUE(empty->bytes().empty());
}

TEST(VsBuffer, RefusesSizesThatWrapOrRunAway) {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    EXPECT_FALSE(CVsBuffer::Allocate(kMax));
    EXPECT_FALSE(CVsBuffer::Allocate(CVsBuffer::kMaxSize + 1));
    EXPECT_FALSE(CVsBuffer::Allocate(kMax / 2 + 1, 2)) << "count times size wraps to a small number";
    EXPECT_FALSE(CVsBuffer::Allocate(std::size_t{1} << 33, std::size_t{1} << 31));
    auto array = CVsBuffer::Allocate(10, 4);
    ASSERT_TRUE(array);
    EXPECT_EQ(array->size(), 40U);
}

TEST(VsBuffer, ResizeKeepsContentsAndZeroFillsGrowth) {
    auto buffer = CVsBuffer::Allocate(4);
    ASSERT_TRUE(buffer);
    std::fill(buffer->data(), buffer->data() + 4, std::byte{0x5A});

    ASSERT_TRUE(buffer->Resize(64));
    EXPECT_EQ(buffer->size(), 64U);
    EXPECT_TRUE(
        std::all_of(buffer->data(), buffer->data() + 4, [](std::byte b) { return b == std::byte{0x5A}; }));
    EXPECT_TRUE(AllZero(buffer->bytes().subspan(4)));

    ASSERT_TRUE(buffer->Resize(2));
    EXPECT_EQ(buffer->size(), 2U);
    EXPECT_EQ(buffer->data()[1], std::byte{0x5A});

    EXPECT_FALSE(buffer->Resize(CVsBuffer::kMaxSize + 1));
    EXPECT_EQ(buffer->size(), 2U) << "a refused resize leaves the block as it was";
    EXPECT_EQ(buffer->data()[0], std::byte{0x5A});

    // Shrinking and growing again must not bring the old bytes back.
    ASSERT_TRUE(buffer->Resize(4));
    EXPECT_TRUE(AllZero(buffer->bytes().subspan(2)));
}

TEST(VsBuffer, MovingHandsTheBlockOver) {
    const std::byte text[] = {std::byte{'a'}, std::byte{'b'}, std::byte{'c'}};
    auto copy = CVsBuffer::CopyOf(text);
    ASSERT_TRUE(copy);
    const std::byte* block = copy->data();
    EXPECT_TRUE(std::equal(copy->bytes().begin(), copy->bytes().end(), std::begin(text), std::end(text)));

    CVsBuffer receiver = std::move(*copy);
    EXPECT_EQ(receiver.data(), block);
    EXPECT_EQ(receiver.size(), 3U);
    EXPECT_TRUE(copy->empty());
    EXPECT_EQ(copy->data(), nullptr);

    receiver.Reset();
    EXPECT_TRUE(receiver.empty());
}

}  // namespace
}  // namespace ringwell
