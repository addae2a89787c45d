// The built-in sounds: comfort noise, the call-progress tones and the DTMF digits, 16-bit samples at 8000 a
// second made once at first use. Every tone is two sine waves, the lower 2 dB below the higher, and each
// table holds whole periods of both, so that playing it round and round joins without a click.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ringwell {

inline constexpr std::size_t kAudioBlockSamples = 800;  // 100 ms, the unit of all audio in the manager
inline constexpr std::size_t kComfortNoiseBlocks = 7;
inline constexpr std::size_t kToneBlocks = 6;        // each call-progress table
inline constexpr std::size_t kDtmfDigitBlocks = 20;  // each DTMF row
inline constexpr std::size_t kDtmfRows = 12;
inline constexpr std::int16_t kToneHighAmplitude = 8191;
inline constexpr std::int16_t kToneLowAmplitude = 6488;

enum class ToneTable { Dial, RingBack, Busy };

class ToneTables {
  public:
    [[nodiscard]] std::span<const std::int16_t> ComfortNoise(std::size_t block) const;
    [[nodiscard]] std::span<const std::int16_t> ToneBlock(ToneTable table, std::size_t block) const;
    // Row in keypad order: 1 to 9, star, 0, hash.
    [[nodiscard]] std::span<const std::int16_t> DtmfBlock(std::size_t row, std::size_t block) const;

    static const ToneTables& Get();

  private:
    ToneTables();

    std::vector<std::int16_t> noise_;
    std::array<std::vector<std::int16_t>, 3> tones_;
    std::array<std::vector<std::int16_t>, kDtmfRows> dtmf_;
};

// A DTMF event code: 0 to 9 for the digits, 10 star, 11 hash. Other codes have no tone.
inline constexpr std::uint32_t kDtmfStar = 10;
inline constexpr std::uint32_t kDtmfHash = 11;
[[nodiscard]] constexpr bool IsDtmfCode(std::uint32_t code) { return code <= kDtmfHash; }
// The table row of a code that has a tone.
[[nodiscard]] constexpr std::size_t DtmfRow(std::uint32_t code) {
    if (code == 0) return 10;
    if (code == kDtmfStar) return 9;
    if (code == kDtmfHash) return 11;
    return code - 1;
}

}  // namespace ringwell
