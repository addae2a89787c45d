// The DES-family block cipher: the DES block function in two- or three-key EDE stages over units of 8, 16
// or 24 bytes, with key bytes derived from a key text of any length.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ringwell {

enum class DesDirection : int { Encipher = 0, Decipher = 1 };

// Which derivation and schedule set-up a context uses: an 8-, 16- or 24-byte key.
enum class DesKeyType : int { Single = 1, Double = 2, Triple = 3 };

// The 16 subkeys of one key for one direction, in the order in which the rounds use them.
using DesSchedule = std::array<std::uint64_t, 16>;

class VsDesContext {
  public:
    // Unit count 1, 2 or 3: blocks of 8 bytes per unit. A key type outside 1-3 leaves every schedule zero.
    VsDesContext(std::string_view keyText, bool encipher, int keyType, int unitCount);

    [[nodiscard]] std::size_t UnitSize() const { return unitSize_; }
    [[nodiscard]] int UnitCount() const { return unitCount_; }
    // Transforms one unit in place with the context's schedules.
    void TransformUnit(std::span<std::uint8_t> unit) const;

    // Key schedules.
    void VsDesKey(std::span<const std::uint8_t, 8> key, DesDirection direction);
    void VsDes2Key(std::span<const std::uint8_t, 16> key, DesDirection direction);
    void VsDes3Key(std::span<const std::uint8_t, 24> key, DesDirection direction);

    // Text-to-key derivations. They borrow the context's schedules and give them back unchanged.
    void VsDesMakeKey(std::string_view text, std::span<std::uint8_t, 8> key);
    void VsDesMake2Key(std::string_view text, std::span<std::uint8_t, 16> key);
    void VsDesMake3Key(std::string_view text, std::span<std::uint8_t, 24> key);

    void VsDesUnit8(const std::uint8_t* in, std::uint8_t* out) const;
    void VsDesUnit16(const std::uint8_t* in, std::uint8_t* out) const;
    void VsDesUnit24(const std::uint8_t* in, std::uint8_t* out) const;

  private:
    void Derive(std::string_view text, std::span<std::uint8_t> key);

    std::array<DesSchedule, 3> schedules_{};
    int unitCount_ = 0;
    std::size_t unitSize_ = 0;
};

// The built-in key that seeds every derivation. It is part of the stored and wire formats, not a secret:
// a different value would make every enciphered setting and every sealed frame unreadable.
extern const std::array<std::uint8_t, 24> kDesDefaultKey;

// One DES block (initial permutation, 16 rounds, final permutation) on a block held as two big-endian words.
void VsDesRound(std::array<std::uint32_t, 2>& block, const DesSchedule& schedule);
std::array<std::uint32_t, 2> VsDesLoadBlock(const std::uint8_t* bytes);
void VsDesStoreBlock(const std::array<std::uint32_t, 2>& block, std::uint8_t* bytes);

}  // namespace ringwell
