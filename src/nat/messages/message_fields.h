// The encodings of the field kinds that tunnel messages are made of: one overload set per operation
// (size, write, check, read), so that a message is nothing but its list of fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/memory/vs_buffer.h"
#include "core/text/guid.h"
#include "core/text/vs_string.h"

namespace ringwell {

// Where a message writes its fields: big-endian integers, and bytes copied as they are.
class FieldWriter {
  public:
    explicit FieldWriter(std::span<std::uint8_t> out) : out_(out) {}
    void Put8(std::uint8_t v) {
        if (position_ < out_.size()) out_[position_] = v;
        ++position_;
    }
    void Put16(std::uint16_t v) {
        Put8(static_cast<std::uint8_t>(v >> 8));
        Put8(static_cast<std::uint8_t>(v));
    }
    void Put32(std::uint32_t v) {
        Put16(static_cast<std::uint16_t>(v >> 16));
        Put16(static_cast<std::uint16_t>(v));
    }
    void PutBytes(std::span<const std::uint8_t> bytes) {
        for (const std::uint8_t b : bytes) Put8(b);
    }
    [[nodiscard]] std::size_t Position() const { return position_; }

  private:
    std::span<std::uint8_t> out_;
    std::size_t position_ = 0;
};

// A text field's length is 16 bits on the wire; a longer text is cut there rather than break the frame.
inline constexpr std::size_t kMaxStringFieldBytes = 0xFFFF;

[[nodiscard]] std::size_t FieldSize(std::uint8_t);
[[nodiscard]] std::size_t FieldSize(std::uint16_t);
[[nodiscard]] std::size_t FieldSize(std::uint32_t);
[[nodiscard]] std::size_t FieldSize(const Guid&);
[[nodiscard]] std::size_t FieldSize(const CVsString& text);
[[nodiscard]] std::size_t FieldSize(const CVsBuffer& data);

void WriteField(FieldWriter& out, std::uint8_t v);
void WriteField(FieldWriter& out, std::uint16_t v);
void WriteField(FieldWriter& out, std::uint32_t v);
// An identifier goes out as its 16 stored bytes in reverse order.
void WriteField(FieldWriter& out, const Guid& id);
void WriteField(FieldWriter& out, const CVsString& text);
void WriteField(FieldWriter& out, const CVsBuffer& data);

// Each read takes the field from the front of `in` and moves it past; false, with `in` untouched, when the
// bytes left cannot hold the field. A read with a null value only checks.
bool ReadField(std::span<const std::uint8_t>& in, std::uint8_t* v);
bool ReadField(std::span<const std::uint8_t>& in, std::uint16_t* v);
bool ReadField(std::span<const std::uint8_t>& in, std::uint32_t* v);
bool ReadField(std::span<const std::uint8_t>& in, Guid* id);
// The text ends at its first zero byte, if it has one; the cursor still moves past all its bytes.
bool ReadField(std::span<const std::uint8_t>& in, CVsString* text);
bool ReadField(std::span<const std::uint8_t>& in, CVsBuffer* data);

}  // namespace ringwell
