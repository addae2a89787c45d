// The byte-stream interface: what a file, a memory buffer or a cipher filter over another stream offers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ringwell {

class CVsString;

class CVsStream {
  public:
    CVsStream() = default;
    CVsStream(const CVsStream&) = delete;
    CVsStream& operator=(const CVsStream&) = delete;
    virtual ~CVsStream() = default;

    // Reads at most buffer.size() bytes at the current position. True with done = 0 at the end of the
    // data, and for an empty buffer; false on failure, with done = 0.
    virtual bool Read(std::span<std::byte> buffer, std::size_t& done) = 0;
    // Writes the bytes, or as many as it can; done says how many. False on failure.
    virtual bool Write(std::span<const std::byte> bytes, std::size_t& done) = 0;
    virtual void Close() = 0;

    // The text's bytes without a terminator; true only when all were written. An empty text writes nothing.
    bool WriteText(std::string_view text);

    // Reads until the buffer is full, going on after short reads; false when the data ends first.
    bool ReadExact(std::span<std::byte> buffer);
    // Writes every byte, going on after short writes; false when the stream stops taking them.
    bool WriteAll(std::span<const std::byte> bytes);

    // A string record: its length as 4 bytes, least significant first, then the bytes (see
    // core/text/string_record.h, which reads and writes them for any stream).
    bool WriteString(std::string_view text);
    bool ReadString(CVsString& text);
};

}  // namespace ringwell
