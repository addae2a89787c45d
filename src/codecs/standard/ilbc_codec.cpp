#include "codecs/standard/ilbc_codec.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <modules/audio_coding/codecs/ilbc/ilbc.h>

namespace ringwell {
namespace {

constexpr std::size_t kLargestBlock = 240;

std::int16_t ToSample(float value) {
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -32768.0F, 32767.0F)));
}

}  // namespace

void IlbcEncoderState::Free::operator()(iLBC_encinst_t_* encoder) const {
    WebRtcIlbcfix_EncoderFree(encoder);
}

void IlbcDecoderState::Free::operator()(iLBC_decinst_t_* decoder) const {
    WebRtcIlbcfix_DecoderFree(decoder);
}

IlbcModeSizes IlbcSizesForMode(int mode) {
    if (mode == kIlbcMode20) return {160, 38};
    if (mode == kIlbcMode30) return {240, 50};
    return {};
}

bool IlbcInitEncoderState(IlbcEncoderState& state, int mode) {
    const IlbcModeSizes sizes = IlbcSizesForMode(mode);
    if (sizes.blockLength == 0) return false;
    if (!state.instance) {
        IlbcEncoderInstance* instance = nullptr;
        if (WebRtcIlbcfix_EncoderCreate(&instance) != 0 || instance == nullptr) return false;
        state.instance.reset(instance);
    }
    if (WebRtcIlbcfix_EncoderInit(state.instance.get(), static_cast<std::int16_t>(mode)) != 0) return false;
    state.blockLength = sizes.blockLength;
    state.frameBytes = sizes.frameBytes;
    return true;
}

bool IlbcInitDecoderState(IlbcDecoderState& state, int mode, bool enhancer) {
    const IlbcModeSizes sizes = IlbcSizesForMode(mode);
    if (sizes.blockLength == 0) return false;
    if (!state.instance) {
        IlbcDecoderInstance* instance = nullptr;
        if (WebRtcIlbcfix_DecoderCreate(&instance) != 0 || instance == nullptr) return false;
        state.instance.reset(instance);
    }
    if (WebRtcIlbcfix_DecoderInit(state.instance.get(), static_cast<std::int16_t>(mode)) != 0) return false;
    state.blockLength = sizes.blockLength;
    state.frameBytes = sizes.frameBytes;
    state.enhancer = enhancer;
    return true;
}

int IlbcDecodeFrame(std::span<float> out, std::span<const std::uint8_t> frame, IlbcDecoderState& state,
                    int mode) {
    if (!state.instance || out.size() < static_cast<std::size_t>(state.blockLength)) return 0;
    std::array<std::int16_t, kLargestBlock> block{};
    int produced = 0;
    if (mode == kIlbcLostFrame) {
        produced = static_cast<int>(WebRtcIlbcfix_DecodePlc(state.instance.get(), block.data(), 1));
    } else {
        if (frame.size() != static_cast<std::size_t>(state.frameBytes)) return 0;
        std::int16_t speechType = 0;
        produced =
            WebRtcIlbcfix_Decode(state.instance.get(), frame.data(), frame.size(), block.data(), &speechType);
    }
    if (produced != state.blockLength) return 0;
    std::transform(block.begin(), block.begin() + produced, out.begin(),
                   [](std::int16_t sample) { return static_cast<float>(sample); });
    return produced;
}

int IlbcEncodeFrame(std::span<std::uint8_t> out, std::span<const float> in, IlbcEncoderState& state) {
    const auto block = static_cast<std::size_t>(state.blockLength);
    if (!state.instance || in.size() < block || out.size() < static_cast<std::size_t>(state.frameBytes))
        return 0;
    std::array<std::int16_t, kLargestBlock> samples{};
    std::transform(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(block), samples.begin(), ToSample);
    const int written = WebRtcIlbcfix_Encode(state.instance.get(), samples.data(), block, out.data());
    return written == state.frameBytes ? written : 0;
}

}  // namespace ringwell
