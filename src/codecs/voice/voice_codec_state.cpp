#include "codecs/voice/voice_codec_state.h"

#include <array>
#include <new>

#include "codecs/voice/gsm_frame_coder.h"

namespace ringwell {
namespace {

constexpr std::array<VoiceCodecInfo, kLastVoiceCodecId + 1> kCodecs = {{
    {VoiceCodecKind::None, 0, 0, 0},
    {VoiceCodecKind::Frames, 180, 7, 180},   // LPC-10
    {VoiceCodecKind::Frames, 160, 12, 160},  // LPC 4.8
    {VoiceCodecKind::Frames, 160, 33, 160},  // GSM
    {VoiceCodecKind::Adpcm, 0, 0, 0},
    {VoiceCodecKind::Companded, 0, 0, 0},    // u-law
    {VoiceCodecKind::Frames, 320, 7, 320},   // OpenLPC 1.4
    {VoiceCodecKind::Frames, 250, 7, 250},   // OpenLPC 1.8
    {VoiceCodecKind::Frames, 240, 17, 240},  // CELP 4.5
    {VoiceCodecKind::Frames, 360, 17, 360},  // CELP 3.0
    {VoiceCodecKind::Frames, 480, 17, 480},  // CELP 2.3
    {VoiceCodecKind::Companded, 0, 0, 0},    // A-law
}};

// The frame coder of a codec, or null when this library does not carry that codec.
std::unique_ptr<VoiceFrameCoder> MakeFrameCoder(int id) {
    try {
        if (id == static_cast<int>(VoiceCodecId::Gsm)) return std::make_unique<GsmFrameCoder>();
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

}  // namespace

bool VoiceCodecIsCarried(int id) {
    switch (static_cast<VoiceCodecId>(id)) {
        case VoiceCodecId::Gsm:
        case VoiceCodecId::Ulaw:
        case VoiceCodecId::Alaw:
            return true;
        default:
            return false;
    }
}

VoiceCodecInfo VoiceCodecInfoFor(int id) {
    if (id < 1 || id > kLastVoiceCodecId) return {};
    return kCodecs[static_cast<std::size_t>(id)];
}

std::unique_ptr<VoiceCodecState> VoiceEncoderStateNew() { return std::make_unique<VoiceCodecState>(); }
std::unique_ptr<VoiceCodecState> VoiceDecoderStateNew() { return std::make_unique<VoiceCodecState>(); }

int VoiceEncoderSelect(VoiceCodecState& state, int id) {
    VoiceEncoderRelease(state);
    const VoiceCodecInfo info = VoiceCodecInfoFor(id);
    if (info.kind != VoiceCodecKind::None && !VoiceCodecIsCarried(id)) return -1;
    if (info.kind == VoiceCodecKind::Frames) {
        state.coder = MakeFrameCoder(id);
        if (!state.coder) return -1;
    }
    state.codecId = static_cast<std::uint8_t>(id);
    return info.encoderFrame;
}

void VoiceEncoderRelease(VoiceCodecState& state) { state.coder.reset(); }

bool VoiceDecoderSelect(int id, VoiceCodecState& state) {
    VoiceDecoderRelease(state);
    const VoiceCodecInfo info = VoiceCodecInfoFor(id);
    if (info.kind != VoiceCodecKind::None && !VoiceCodecIsCarried(id)) {
        state.codecId = 0;
        return false;
    }
    if (info.kind == VoiceCodecKind::Frames) {
        state.coder = MakeFrameCoder(id);
        if (!state.coder) {
            state.codecId = 0;
            return false;
        }
    }
    state.codecId = static_cast<std::uint8_t>(id);
    return true;
}

void VoiceDecoderRelease(VoiceCodecState& state) { state.coder.reset(); }

void VoiceDecoderReset(VoiceCodecState& state) {
    if (state.coder) state.coder->Reset();
}

std::uint8_t VoiceCodecStateGetId(const VoiceCodecState& state) { return state.codecId; }

}  // namespace ringwell
