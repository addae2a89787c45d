#include "nat/messages/message_fields.h"

#include <algorithm>
#include <cstring>

namespace ringwell {
namespace {

bool TakeFixed(std::span<const std::uint8_t>& in, std::size_t n, std::span<const std::uint8_t>& field) {
    if (in.size() < n) return false;
    field = in.first(n);
    in = in.subspan(n);
    return true;
}

std::uint32_t BigEndian(std::span<const std::uint8_t> bytes) {
    std::uint32_t v = 0;
    for (const std::uint8_t b : bytes) v = (v << 8) | b;
    return v;
}

// A length prefix of `prefix` bytes and that many bytes behind it, both inside `in`.
bool TakePrefixed(std::span<const std::uint8_t>& in, std::size_t prefix,
                  std::span<const std::uint8_t>& field) {
    if (in.size() < prefix) return false;
    const std::size_t length = BigEndian(in.first(prefix));
    if (in.size() - prefix < length) return false;
    field = in.subspan(prefix, length);
    in = in.subspan(prefix + length);
    return true;
}

std::size_t StringBytes(const CVsString& text) { return std::min(text.view().size(), kMaxStringFieldBytes); }

}  // namespace

std::size_t FieldSize(std::uint8_t) { return 1; }
std::size_t FieldSize(std::uint16_t) { return 2; }
std::size_t FieldSize(std::uint32_t) { return 4; }
std::size_t FieldSize(const Guid&) { return 16; }
std::size_t FieldSize(const CVsString& text) { return 2 + StringBytes(text); }
std::size_t FieldSize(const CVsBuffer& data) { return 4 + data.size(); }

void WriteField(FieldWriter& out, std::uint8_t v) { out.Put8(v); }
void WriteField(FieldWriter& out, std::uint16_t v) { out.Put16(v); }
void WriteField(FieldWriter& out, std::uint32_t v) { out.Put32(v); }

void WriteField(FieldWriter& out, const Guid& id) {
    for (std::size_t i = id.bytes.size(); i-- > 0;) out.Put8(id.bytes[i]);
}

void WriteField(FieldWriter& out, const CVsString& text) {
    const std::size_t n = StringBytes(text);
    out.Put16(static_cast<std::uint16_t>(n));
    const auto view = text.view();
    out.PutBytes(std::span(reinterpret_cast<const std::uint8_t*>(view.data()), n));
}

void WriteField(FieldWriter& out, const CVsBuffer& data) {
    out.Put32(static_cast<std::uint32_t>(data.size()));
    const auto bytes = data.bytes();
    out.PutBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool ReadField(std::span<const std::uint8_t>& in, std::uint8_t* v) {
    std::span<const std::uint8_t> field;
    if (!TakeFixed(in, 1, field)) return false;
    if (v) *v = field[0];
    return true;
}

bool ReadField(std::span<const std::uint8_t>& in, std::uint16_t* v) {
    std::span<const std::uint8_t> field;
    if (!TakeFixed(in, 2, field)) return false;
    if (v) *v = static_cast<std::uint16_t>(BigEndian(field));
    return true;
}

bool ReadField(std::span<const std::uint8_t>& in, std::uint32_t* v) {
    std::span<const std::uint8_t> field;
    if (!TakeFixed(in, 4, field)) return false;
    if (v) *v = BigEndian(field);
    return true;
}

bool ReadField(std::span<const std::uint8_t>& in, Guid* id) {
    std::span<const std::uint8_t> field;
    if (!TakeFixed(in, 16, field)) return false;
    if (id)
        for (std::size_t i = 0; i < 16; ++i) id->bytes[15 - i] = field[i];
    return true;
}

bool ReadField(std::span<const std::uint8_t>& in, CVsString* text) {
    std::span<const std::uint8_t> field;
    if (!TakePrefixed(in, 2, field)) return false;
    if (text) {
        const auto* chars = reinterpret_cast<const char*>(field.data());
        const std::size_t end =
            static_cast<std::size_t>(std::find(field.begin(), field.end(), 0) - field.begin());
        *text = CVsString(std::string_view(chars, end));
    }
    return true;
}

bool ReadField(std::span<const std::uint8_t>& in, CVsBuffer* data) {
    std::span<const std::uint8_t> field;
    if (!TakePrefixed(in, 4, field)) return false;
    if (data) {
        auto copy = CVsBuffer::CopyOf(std::as_bytes(field));
        *data = copy ? std::move(*copy) : CVsBuffer();
    }
    return true;
}

}  // namespace ringwell
