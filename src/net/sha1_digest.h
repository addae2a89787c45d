// The SHA-1 digest as a small object that computes one digest and renders it as hex text.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/text/vs_string.h"
#include "net/digest_stream.h"
#include "net/sha1.h"

namespace ringwell {

class CVsSha1 final : public CVsDigestStream {
  public:
    CVsSha1() { VsSha1Reset(&context_); }
    ~CVsSha1() override { Clear(); }
    CVsSha1(const CVsSha1&) = delete;
    CVsSha1& operator=(const CVsSha1&) = delete;

    // False for no data, and for any input after Final.
    bool Update(const void* data, std::size_t length, std::size_t* consumed = nullptr) override;

    // Finishes the digest and wipes the working state: an object computes one digest.
    void Final() override;
    void Clear();

    [[nodiscard]] const Sha1Digest& Digest() const { return digest_; }
    [[nodiscard]] CVsString ToHex() const;

  private:
    VsSha1Context context_{};
    Sha1Digest digest_{};
};

}  // namespace ringwell
