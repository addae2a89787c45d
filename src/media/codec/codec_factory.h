// Which codecs this build can carry in a call, and the encoder and decoder made for each internal payload
// type.
#pragma once

#include <cstdint>

#include "components/payload_type.h"
#include "core/thread/component.h"
#include "media/codec/codec_component.h"
#include "media/codec/codec_manager_settings.h"

namespace ringwell {

// True for G.711 (both laws), GSM and Speex, and for G.729 and iLBC when the build carries them. Only
// these are offered in calls.
[[nodiscard]] bool CodecWorksInThisBuild(PayloadType type);

// Never null: a type without a working codec gets an encoder that sends nothing. `frameValue` is the
// negotiated frame parameter, which only G.711 is given.
[[nodiscard]] ComponentPtr<ICodecEncoder> MakeLineEncoder(PayloadType type, std::uint32_t frameValue,
                                                          const CodecComponentSettings& settings);
// Null for a type without a working codec.
[[nodiscard]] ComponentPtr<ICodecDecoder> MakeLineDecoder(PayloadType type, std::uint32_t frameValue,
                                                          const CodecComponentSettings& settings);

}  // namespace ringwell
