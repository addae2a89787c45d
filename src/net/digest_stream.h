// The stream face that the digests share: a digest cannot be read; writing feeds it and closing finishes it.
#pragma once

#include <cstddef>
#include <span>

#include "core/system/vs_stream.h"

namespace ringwell {

class CVsDigestStream : public CVsStream {
  public:
    // Feeds the bytes; `consumed`, when asked for, says how many were taken.
    virtual bool Update(const void* data, std::size_t length, std::size_t* consumed = nullptr) = 0;
    virtual void Final() = 0;

    bool Read(std::span<std::byte> buffer, std::size_t& done) final {
        (void)buffer;
        done = 0;
        return false;
    }
    bool Write(std::span<const std::byte> bytes, std::size_t& done) final {
        done = 0;
        return Update(bytes.data(), bytes.size(), &done);
    }
    void Close() final { Final(); }
};

}  // namespace ringwell
