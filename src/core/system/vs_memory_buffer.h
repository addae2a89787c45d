// A growable byte buffer that is also a stream: writes append at the end, reads consume from a position.
#pragma once

#include <cstddef>

#include "core/memory/vs_buffer.h"
#include "core/system/vs_stream.h"

namespace ringwell {

class CVsMemoryBuffer final : public CVsStream {
  public:
    // The capacity grows in whole steps, so a run of appends reallocates at most once per step. A step of
    // 0 is taken as 1.
    explicit CVsMemoryBuffer(std::size_t growthStep = 1024) : step_(growthStep == 0 ? 1 : growthStep) {}

    // Appends every byte or none: false, with the content as it was, when the room cannot be made (the
    // size would pass CVsBuffer::kMaxSize, or memory runs out).
    bool Write(std::span<const std::byte> bytes, std::size_t& done) override;
    bool Append(std::span<const std::byte> bytes) {
        std::size_t done = 0;
        return Write(bytes, done);
    }
    // Copies out as many unread bytes as fit and moves the position past them; done = 0 at the end.
    bool Read(std::span<std::byte> buffer, std::size_t& done) override;
    void Close() override {}

    // The bytes held, from the first (read or not); never null.
    [[nodiscard]] const std::byte* GetData() const;
    [[nodiscard]] std::span<const std::byte> bytes() const { return {GetData(), size_}; }
    [[nodiscard]] std::size_t GetSize() const { return size_; }
    [[nodiscard]] std::size_t GetRemaining() const { return size_ - position_; }
    [[nodiscard]] std::size_t GetCapacity() const { return storage_.size(); }
    [[nodiscard]] std::size_t GetPosition() const { return position_; }

    // Moves the read position back by n; 0, or n not below the position, goes back to the start.
    std::size_t Rewind(std::size_t n);
    // Drops the bytes already read and returns how many.
    std::size_t Compact();
    // Empties the buffer and keeps its storage, so refilling it allocates nothing.
    void Reset() { size_ = position_ = 0; }
    void FreeStorage();
    // Room for n bytes in all, rounded up to whole steps; false when it cannot be had.
    bool Reserve(std::size_t n);

  private:
    CVsBuffer storage_;
    std::size_t size_ = 0;
    std::size_t position_ = 0;
    std::size_t step_;
};

}  // namespace ringwell
