// The MD5 digest as a small object that takes bytes piecewise and renders its digest as hex text.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/text/vs_string.h"
#include "net/digest_stream.h"
#include "net/md5.h"

namespace ringwell {

class CVsDigest128 final : public CVsDigestStream {
  public:
    CVsDigest128() { Reset(); }
    ~CVsDigest128() override { Reset(); }  // wipes the state
    CVsDigest128(const CVsDigest128&) = delete;
    CVsDigest128& operator=(const CVsDigest128&) = delete;

    void Reset();
    // Always takes every byte; the consumed count, when asked for, is the whole length.
    bool Update(const void* data, std::size_t length, std::size_t* consumed = nullptr) override;

    void Final() override;

    [[nodiscard]] const Md5Digest& Digest() const { return digest_; }
    [[nodiscard]] CVsString ToHex() const;

  private:
    Md5Digest digest_{};
    VsMd5Context context_{};
};

}  // namespace ringwell
