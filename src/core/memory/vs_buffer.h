// An owned block of bytes, zero-filled when it is made or grown: the form in which data passes from one
// thread to another (a request record, data to send, a received datagram, a reply body). Moving a buffer
// hands the block over; copying is explicit, so a large block is never duplicated by accident.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

namespace ringwell {

class CVsBuffer {
  public:
    // No block the phone makes comes near this; a size above it is a length that went wrong, and the
    // request is refused rather than attempted.
    static constexpr std::size_t kMaxSize = std::size_t{1} << 30;

    CVsBuffer() = default;
    CVsBuffer(CVsBuffer&& other) noexcept;
    CVsBuffer& operator=(CVsBuffer&& other) noexcept;
    CVsBuffer(const CVsBuffer&) = delete;
    CVsBuffer& operator=(const CVsBuffer&) = delete;
    ~CVsBuffer() = default;

    // A zero-filled block of `size` bytes; nothing when the size is above kMaxSize or memory runs out.
    [[nodiscard]] static std::optional<CVsBuffer> Allocate(std::size_t size);
    // A zero-filled block for `count` elements of `elementSize` bytes each; nothing when the product
    // would wrap or pass kMaxSize.
    [[nodiscard]] static std::optional<CVsBuffer> Allocate(std::size_t count, std::size_t elementSize);
    // A block holding a copy of the bytes.
    [[nodiscard]] static std::optional<CVsBuffer> CopyOf(std::span<const std::byte> bytes);

    // Makes the block `size` bytes long, keeping the bytes both lengths have and zero-filling the added
    // ones. False, with the block as it was, when the size is refused or memory runs out.
    [[nodiscard]] bool Resize(std::size_t size);
    // Frees the block; the buffer is then empty.
    void Reset();

    [[nodiscard]] std::byte* data() { return bytes_.get(); }
    [[nodiscard]] const std::byte* data() const { return bytes_.get(); }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::span<std::byte> bytes() { return {bytes_.get(), size_}; }
    [[nodiscard]] std::span<const std::byte> bytes() const { return {bytes_.get(), size_}; }

  private:
    CVsBuffer(std::unique_ptr<std::byte[]> bytes, std::size_t size) : bytes_(std::move(bytes)), size_(size) {}

    std::unique_ptr<std::byte[]> bytes_;
    std::size_t size_ = 0;
};

}  // namespace ringwell
