// The SHA-1 digest as a small object that computes one digest and renders it as hex text.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/system/vs_stream.h"
#include "core/text/vs_string.h"
#include "net/sha1.h"

namespace ringwell {

class CVsSha1 final : public CVsStream {
  public:
    CVsSha1() { VsSha1Reset(&context_); }
    ~CVsSha1() override { Clear(); }
    CVsSha1(const CVsSha1&) = delete;
    CVsSha1& operator=(const CVsSha1&) = delete;

    // False for no data, and for any input after Final.
    bool Update(const void* data, std::size_t length, std::size_t* consumed = nullptr);

    // The stream face: a digest cannot be read; writing feeds it and closing finishes it.
    bool Read(std::span<std::byte> buffer, std::size_t& done) override {
        (void)buffer;
        done = 0;
        return false;
    }
    bool Write(std::span<const std::byte> bytes, std::size_t& done) override {
        done = 0;
        return Update(bytes.data(), bytes.size(), &done);
    }
    void Close() override { Final(); }
    // Finishes the digest and wipes the working state: an object computes one digest.
    void Final();
    void Clear();

    [[nodiscard]] const Sha1Digest& Digest() const { return digest_; }
    [[nodiscard]] CVsString ToHex() const;

  private:
    VsSha1Context context_{};
    Sha1Digest digest_{};
};

}  // namespace ringwell
