// The MD5 digest as a small object that takes bytes piecewise and renders its digest as hex text.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/system/vs_stream.h"
#include "core/text/vs_string.h"
#include "net/md5.h"

namespace ringwell {

class CVsDigest128 final : public CVsStream {
  public:
    CVsDigest128() { Reset(); }
    ~CVsDigest128() override { Reset(); }  // wipes the state
    CVsDigest128(const CVsDigest128&) = delete;
    CVsDigest128& operator=(const CVsDigest128&) = delete;

    void Reset();
    // Always takes every byte; the consumed count, when asked for, is the whole length.
    bool Update(const void* data, std::size_t length, std::size_t* consumed = nullptr);

    // The stream face: a digest cannot be read; writing feeds it and closing finishes it.
    bool Read(std::span<std::byte> buffer, std::size_t& done) override {
        (void)buffer;
        done = 0;
        return false;
    }
    bool Write(std::span<const std::byte> bytes, std::size_t& done) override {
        return Update(bytes.data(), bytes.size(), &done);
    }
    void Close() override { Final(); }
    void Final();

    [[nodiscard]] const Md5Digest& Digest() const { return digest_; }
    [[nodiscard]] CVsString ToHex() const;

  private:
    Md5Digest digest_{};
    VsMd5Context context_{};
};

}  // namespace ringwell
