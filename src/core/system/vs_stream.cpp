#include "core/system/vs_stream.h"

#include "core/text/string_record.h"
#include "core/text/vs_string.h"

namespace ringwell {

bool CVsStream::WriteText(std::string_view text) {
    if (text.empty()) return true;
    std::size_t done = 0;
    return Write(std::as_bytes(std::span(text)), done) && done == text.size();
}

bool CVsStream::ReadExact(std::span<std::byte> buffer) {
    while (!buffer.empty()) {
        std::size_t done = 0;
        if (!Read(buffer, done) || done == 0 || done > buffer.size()) return false;
        buffer = buffer.subspan(done);
    }
    return true;
}

bool CVsStream::WriteAll(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        std::size_t done = 0;
        if (!Write(bytes, done) || done == 0 || done > bytes.size()) return false;
        bytes = bytes.subspan(done);
    }
    return true;
}

bool CVsStream::WriteString(std::string_view text) { return VsWriteString(*this, text); }

bool CVsStream::ReadString(CVsString& text) { return VsReadString(*this, text); }

}  // namespace ringwell
