// A byte stream over a file.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/system/vs_stream.h"

namespace ringwell {

enum class VsFileMode : std::uint32_t {
    Read = 0,       // an existing file, for reading
    Write = 1,      // created, or emptied when it exists
    ReadWrite = 2,  // created when missing, kept when present
};

class CVsFile final : public CVsStream {
  public:
    CVsFile() = default;
    ~CVsFile() override { CloseFile(); }

    // Closes any open file first. True when the file is open.
    bool Open(std::string_view path, VsFileMode mode);
    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }

    bool Read(std::span<std::byte> buffer, std::size_t& done) override;
    bool Write(std::span<const std::byte> bytes, std::size_t& done) override;
    void Close() override { CloseFile(); }

  private:
    void CloseFile();

    int fd_ = -1;
};

}  // namespace ringwell
