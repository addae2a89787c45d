// The list of configured voice codecs, "codecs:codec1", "codecs:codec2", ... each naming the settings
// section of one codec, and that codec's own settings. Codec indexes start at 0 (index 0 is codec1).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/text/vs_string.h"
#include "settings/settings_store.h"

namespace ringwell {

inline constexpr std::uint32_t kNoCodecIndex = 0xFFFFFFFFU;

// Counted once, at the first call that finds a codec; later additions do not change it.
[[nodiscard]] std::uint32_t GetCodecCount(CSettingsStore& store);
// kNoCodecIndex when no codec has the internal magic number.
[[nodiscard]] std::uint32_t GetCodecIndexByMagic(CSettingsStore& store, std::uint32_t magic);
// 0 when no codec has the index.
[[nodiscard]] std::uint32_t GetCodecMagicByIndex(CSettingsStore& store, std::uint32_t index);

// The section name of a codec; empty past the list.
[[nodiscard]] CVsString GetCodecSection(CSettingsStore& store, std::uint32_t index);
// A field of the codec's section: 0 or the empty text past the list.
[[nodiscard]] std::uint32_t GetCodecDword(CSettingsStore& store, std::uint32_t index, std::string_view field);
[[nodiscard]] CVsString GetCodecString(CSettingsStore& store, std::uint32_t index, std::string_view field);

[[nodiscard]] bool IsCodecEnabled(CSettingsStore& store, std::uint32_t index);
// Persisted; nothing past the list.
void SetCodecEnabled(CSettingsStore& store, std::uint32_t index, bool enabled);
// A codec whose "Enabled" is permanent cannot be switched by the user.
[[nodiscard]] bool IsCodecEnabledChangeable(CSettingsStore& store, std::uint32_t index);

[[nodiscard]] std::uint32_t GetCodecOrder(CSettingsStore& store, std::uint32_t index);
[[nodiscard]] std::uint32_t GetCodecMagicNumber(CSettingsStore& store, std::uint32_t index);
[[nodiscard]] std::uint32_t GetCodecInternalMagicNumber(CSettingsStore& store, std::uint32_t index);
[[nodiscard]] std::uint32_t GetCodecSamplesPerFrame(CSettingsStore& store, std::uint32_t index);
[[nodiscard]] std::uint32_t GetCodecDtmfSamplesPerFrame(CSettingsStore& store, std::uint32_t index);
[[nodiscard]] CVsString GetCodecRtpMap(CSettingsStore& store, std::uint32_t index);
[[nodiscard]] CVsString GetCodecDialPrefixesForceOn(CSettingsStore& store, std::uint32_t index);
[[nodiscard]] CVsString GetCodecDialPrefixesForceOff(CSettingsStore& store, std::uint32_t index);

}  // namespace ringwell
