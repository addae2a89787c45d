#include "codecs/voice/codec_registry.h"

#include <array>

namespace ringwell {
namespace {

// The a-law record carries the u-law description, as it always has: the texts are the registry's own.
constexpr std::array<CodecRecord, 13> kRegistry = {{
    {"u-law", 5, "G.711 u-law 64 Kbps codec", true},
    {"a-law", 11, "G.711 u-law 64 Kbps codec", true},
    {"lpc-10", 1, "LPC-10 2.4 Kbps codec", true},
    {"lpc", 2, "LPC 4.8 Kbps codec", true},
    {"Gsm", 3, "GSM 13.2 Kbps codec", true},
    {"adpcm", 4, "Intel/DVI ADPCM 32 Kbps codec", true},
    {"G.711", 5, "G.711 u-law 64 Kbps codec", true},
    {"OpenLPC 1.4", 6, "OpenLPC 1.4 Kbps codec", true},
    {"OpenLPC 1.8", 7, "OpenLPC 1.8 Kbps codec", true},
    {"CELP 4.5", 8, "CELP 4.5 Kbps codec", true},
    {"CELP 3.0", 9, "CELP 3.0 Kbps codec", true},
    {"CELP 2.3", 10, "CELP 2.3 Kbps codec", true},
    {"Unknown", 0, "Unknown", false},
}};

}  // namespace

std::span<const CodecRecord> CodecRegistry() { return kRegistry; }

const CodecRecord& CodecFindById(int id) {
    for (const CodecRecord& record : kRegistry) {
        if (record.available && record.id == id) return record;
    }
    return kRegistry.back();
}

}  // namespace ringwell
