// The AES block cipher (FIPS 197) with 128-, 192- or 256-bit keys, applied to independent 16-byte units,
// with its key bytes derived from a key text by SHA-1 and MD5.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ringwell {

std::uint8_t VsAesMul(std::uint8_t a, std::uint8_t b);

class VsAesContext {
  public:
    static constexpr std::size_t kUnitSize = 16;

    // The key is the first 16, 24 or 32 bytes of SHA-1(text) followed by MD5(text).
    VsAesContext(std::string_view keyText, bool encipher, int keyBits);
    // Key bytes given directly (the first keyBits / 8 of them are used).
    VsAesContext(std::span<const std::uint8_t, 32> key, bool encipher, int keyBits);

    static bool IsValidKeyBits(int keyBits) { return keyBits == 128 || keyBits == 192 || keyBits == 256; }

    [[nodiscard]] std::size_t UnitSize() const { return kUnitSize; }
    [[nodiscard]] int Rounds() const { return rounds_; }
    // Enciphers or deciphers one 16-byte unit in place.
    void TransformUnit(std::span<std::uint8_t> unit) const;
    void VsAesBlock(const std::uint8_t* in, std::uint8_t* out) const;

  private:
    void VsAesSetKey(std::span<const std::uint8_t, 32> key, bool encipher, int keyBits);
    void VsAesExpandKey();

    int keyWords_ = 0;  // Nk
    int rounds_ = 0;    // Nr
    bool decipher_ = false;
    std::array<std::uint8_t, 32> key_{};
    std::array<std::uint32_t, 60> roundKeys_{};
};

}  // namespace ringwell
