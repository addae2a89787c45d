#include "core/system/vs_memory_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/memory/checked_size.h"

namespace ringwell {

bool CVsMemoryBuffer::Reserve(std::size_t n) {
    const std::size_t remainder = n % step_;
    const auto target = remainder == 0 ? std::optional<std::size_t>(n) : CheckedAdd(n, step_ - remainder);
    if (!target || *target > CVsBuffer::kMaxSize) return false;
    if (*target <= storage_.size()) return true;
    if (storage_.size() == 0) {
        auto fresh = CVsBuffer::Allocate(*target);
        if (!fresh) return false;
        storage_ = std::move(*fresh);
        return true;
    }
    return storage_.Resize(*target);
}

bool CVsMemoryBuffer::Write(std::span<const std::byte> bytes, std::size_t& done) {
    done = 0;
    if (bytes.empty()) return true;
    const auto needed = CheckedAdd(size_, bytes.size());
    if (!needed || !Reserve(*needed)) return false;
    std::memcpy(storage_.data() + size_, bytes.data(), bytes.size());
    size_ = *needed;
    done = bytes.size();
    return true;
}

bool CVsMemoryBuffer::Read(std::span<std::byte> buffer, std::size_t& done) {
    done = std::min(buffer.size(), GetRemaining());
    if (done > 0) std::memcpy(buffer.data(), storage_.data() + position_, done);
    position_ += done;
    return true;
}

const std::byte* CVsMemoryBuffer::GetData() const {
    static const std::byte empty[1] = {};
    return storage_.size() == 0 ? empty : storage_.data();
}

std::size_t CVsMemoryBuffer::Rewind(std::size_t n) {
    position_ = (n == 0 || n >= position_) ? 0 : position_ - n;
    return position_;
}

std::size_t CVsMemoryBuffer::Compact() {
    if (size_ == 0 || position_ == 0 || storage_.size() == 0) return 0;
    const std::size_t dropped = position_;
    std::memmove(storage_.data(), storage_.data() + position_, size_ - position_);
    size_ -= position_;
    position_ = 0;
    return dropped;
}

void CVsMemoryBuffer::FreeStorage() {
    storage_.Reset();
    size_ = position_ = 0;
}

}  // namespace ringwell
