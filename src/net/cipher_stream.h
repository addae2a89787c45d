// Stream filters that encipher what is written through them and decipher what is read through them,
// unit by unit with no chaining, over an inner stream that takes or gives the ciphertext. A last partial
// unit is filled with zero bytes.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "core/system/vs_stream.h"
#include "net/aes_cipher.h"
#include "net/des_cipher.h"

namespace ringwell {

// The behaviour both filters share; Context is the cipher core (VsDesContext or VsAesContext).
template <typename Context>
class CipherFilter : public CVsStream {
  public:
    ~CipherFilter() override { Finish(); }

    // Read: the deciphering face. True with the number of plaintext bytes delivered.
    bool Decrypt(std::span<std::byte> buffer, std::size_t& done);
    // Write: the enciphering face. True with done = the whole length when every byte was taken.
    bool Encrypt(std::span<const std::byte> bytes, std::size_t& done);
    // Close: an enciphering filter flushes its partial unit, zero-filled; then the filter is detached.
    void Finish();
    void Reset() { Finish(); }

    bool Read(std::span<std::byte> buffer, std::size_t& done) override { return Decrypt(buffer, done); }
    bool Write(std::span<const std::byte> bytes, std::size_t& done) override { return Encrypt(bytes, done); }
    void Close() override { Finish(); }

    [[nodiscard]] bool IsAttached() const { return context_ != nullptr; }
    [[nodiscard]] std::size_t UnitSize() const { return context_ ? context_->UnitSize() : 0; }

  protected:
    // The inner stream is borrowed: it must outlive the filter's use, until Finish.
    void Attach(std::unique_ptr<Context> context, CVsStream* inner, bool deciphering);

  private:
    bool PushUnit();

    std::unique_ptr<Context> context_;
    CVsStream* inner_ = nullptr;
    bool deciphering_ = false;
    bool ended_ = false;
    std::array<std::uint8_t, 24> unit_{};
    std::size_t fill_ = 0;
};

// Over the DES-family core: key type 1-3, unit count 1-3 (the phone uses 3 and 3).
class CVsCipher final : public CipherFilter<VsDesContext> {
  public:
    void InitEncrypt(std::string_view keyText, CVsStream* inner, int keyType, int unitCount);
    void InitDecrypt(std::string_view keyText, CVsStream* inner, int keyType, int unitCount);

  private:
    void Init(std::string_view keyText, CVsStream* inner, int keyType, int unitCount, bool encipher);
};

// Over AES: key bits 128, 192 or 256.
class CVsAesCipher final : public CipherFilter<VsAesContext> {
  public:
    void InitEncrypt(std::string_view keyText, CVsStream* inner, int keyBits);
    void InitDecrypt(std::string_view keyText, CVsStream* inner, int keyBits);

  private:
    void Init(std::string_view keyText, CVsStream* inner, int keyBits, bool encipher);
};

extern template class CipherFilter<VsDesContext>;
extern template class CipherFilter<VsAesContext>;

}  // namespace ringwell
