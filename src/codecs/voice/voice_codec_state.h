// The state that one encoder or one decoder of the voice codec library keeps, and the table of what each
// codec id codes.
#pragma once

#include <cstdint>
#include <memory>

#include "codecs/voice/adpcm.h"
#include "codecs/voice/codec_registry.h"
#include "codecs/voice/voice_frame_coder.h"

namespace ringwell {

enum class VoiceCodecKind { None, Frames, Adpcm, Companded };

struct VoiceCodecInfo {
    VoiceCodecKind kind = VoiceCodecKind::None;
    int samplesPerFrame = 0;  // frame codecs
    int bytesPerFrame = 0;    // frame codecs
    int encoderFrame = 0;     // what an encoder is fed per packet; 0 means any length
};

// What the table says of an id; kind None for ids outside 1 to 11.
[[nodiscard]] VoiceCodecInfo VoiceCodecInfoFor(int id);

struct VoiceCodecState {
    std::uint8_t codecId = 0;
    // Encoder: number of the next packet. Decoder: number of the last packet accepted.
    std::uint16_t sequence = 0;
    bool accepted = false;  // decoder: a packet has been accepted since the record was made
    std::unique_ptr<VoiceFrameCoder> coder;
    // ADPCM encoder: where the coder stands before the next packet. Decoders take it from each packet.
    AdpcmState adpcm;
};

[[nodiscard]] std::unique_ptr<VoiceCodecState> VoiceEncoderStateNew();
[[nodiscard]] std::unique_ptr<VoiceCodecState> VoiceDecoderStateNew();

// True for the ids whose coders this library carries: every id of the table, 1 to 11.
[[nodiscard]] bool VoiceCodecIsCarried(int id);

// Releases the held codec state, makes the encoder of the codec and returns its encoder frame; -1 when the
// codec's state cannot be made. An id outside 1 to 11 creates nothing, is stored and gives 0.
int VoiceEncoderSelect(VoiceCodecState& state, int id);
void VoiceEncoderRelease(VoiceCodecState& state);

// Releases the held codec state and makes the decoder of the codec; false when it cannot be made, and the
// record then holds no codec.
bool VoiceDecoderSelect(int id, VoiceCodecState& state);
void VoiceDecoderRelease(VoiceCodecState& state);
void VoiceDecoderReset(VoiceCodecState& state);

[[nodiscard]] std::uint8_t VoiceCodecStateGetId(const VoiceCodecState& state);

}  // namespace ringwell
