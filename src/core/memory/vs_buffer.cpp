#include "core/memory/vs_buffer.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/memory/checked_size.h"

namespace ringwell {
namespace {

// Zero-filled storage of `size` bytes. Array new aligns the block for any fundamental type, so a block
// can hold 16-, 32- and 64-bit fields at their natural places.
std::unique_ptr<std::byte[]> ZeroFilled(std::size_t size) {
    if (size == 0) return {};
    return std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[size]());
}

}  // namespace

CVsBuffer::CVsBuffer(CVsBuffer&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}

CVsBuffer& CVsBuffer::operator=(CVsBuffer&& other) noexcept {
    if (this != &other) {
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

std::optional<CVsBuffer> CVsBuffer::Allocate(std::size_t size) {
    if (size > kMaxSize) return std::nullopt;
    auto bytes = ZeroFilled(size);
    if (size != 0 && !bytes) return std::nullopt;
    return CVsBuffer(std::move(bytes), size);
}

std::optional<CVsBuffer> CVsBuffer::Allocate(std::size_t count, std::size_t elementSize) {
    const auto size = CheckedMultiply(count, elementSize);
    if (!size) return std::nullopt;
    return Allocate(*size);
}

std::optional<CVsBuffer> CVsBuffer::CopyOf(std::span<const std::byte> bytes) {
    auto buffer = Allocate(bytes.size());
    if (buffer && !bytes.empty()) std::copy(bytes.begin(), bytes.end(), buffer->data());
    return buffer;
}

bool CVsBuffer::Resize(std::size_t size) {
    if (size == size_) return true;
    auto resized = Allocate(size);
    if (!resized) return false;
    const std::size_t kept = std::min(size, size_);
    if (kept != 0) std::copy_n(bytes_.get(), kept, resized->data());
    *this = std::move(*resized);
    return true;
}

void CVsBuffer::Reset() {
    bytes_.reset();
    size_ = 0;
}

}  // namespace ringwell
