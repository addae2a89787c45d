// The voice codec library's numbering of its codecs: ids 1 to 11 with a short name and a description.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ringwell {

enum class VoiceCodecId : std::uint8_t {
    None = 0,
    Lpc10 = 1,
    Lpc = 2,
    Gsm = 3,
    Adpcm = 4,
    Ulaw = 5,
    OpenLpc14 = 6,
    OpenLpc18 = 7,
    Celp45 = 8,
    Celp30 = 9,
    Celp23 = 10,
    Alaw = 11,
};

inline constexpr int kLastVoiceCodecId = 11;

struct CodecRecord {
    std::string_view name;
    int id = 0;
    std::string_view description;
    bool available = false;
};

// The whole table in its fixed order, the "Unknown" record last.
[[nodiscard]] std::span<const CodecRecord> CodecRegistry();

// The record for an id (the first of the two records of id 5); any other id gives the "Unknown" record.
[[nodiscard]] const CodecRecord& CodecFindById(int id);

}  // namespace ringwell
