#include "codecs/voice/voice_codec_state.h"

#include <array>
#include <new>

#include "codecs/voice/gsm_frame_coder.h"
#include "codecs/voice/vocoder_frame_coders.h"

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
        const auto frame = static_cast<std::size_t>(kCodecs[static_cast<std::size_t>(id)].samplesPerFrame);
        switch (static_cast<VoiceCodecId>(id)) {
            case VoiceCodecId::Lpc10:
                return std::make_unique<Lpc10FrameCoder>();
            case VoiceCodecId::Lpc:
                return std::make_unique<LpcFrameCoder>();
            case VoiceCodecId::Gsm:
                return std::make_unique<GsmFrameCoder>();
            case VoiceCodecId::OpenLpc14:
            case VoiceCodecId::OpenLpc18:
                return std::make_unique<OpenLpcFrameCoder>(frame);
            case VoiceCodecId::Celp45:
            case VoiceCodecId::Celp30:
            case VoiceCodecId::Celp23:
                return std::make_unique<CelpFrameCoder>(frame);
            default:
                break;
        }
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

}  // namespace

bool VoiceCodecIsCarried(int id) { return id >= 1 && id <= kLastVoiceCodecId; }

VoiceCodecInfo VoiceCodecInfoFor(int id) {
    if (id < 1 || id > kLastVoiceCodecId) return {};
    return kCodecs[static_cast<std::size_t>(id)];
}

std::unique_ptr<VoiceCodecState> VoiceEncoderStateNew() { return std::make_unique<VoiceCodecState>(); }
std::unique_ptr<VoiceCodecState> VoiceDecoderStateNew() { return std::make_unique<VoiceCodecState>(); }

int VoiceEncoderSelect(VoiceCodecState& state, int id) {
    VoiceEncoderRelease(state);
    const VoiceCodecInfo info = VoiceCodecInfoFor(id);
    if (info.kind == VoiceCodecKind::Frames) {
        state.coder = MakeFrameCoder(id);
        if (!state.coder) return -1;
    }
    state.codecId = static_cast<std::uint8_t>(id);
    return info.encoderFrame;
}

void VoiceEncoderRelease(VoiceCodecState& state) {
    state.coder.reset();
    state.adpcm = {};
}

bool VoiceDecoderSelect(int id, VoiceCodecState& state) {
    VoiceDecoderRelease(state);
    const VoiceCodecInfo info = VoiceCodecInfoFor(id);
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
