#include "codecs/voice/lpc10_codec.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <optional>

// The coder's headers need the telephony definitions first. Those turn lrint into a truncating cast for
// C++, which we take back.
#include <spandsp/telephony.h>

#include <spandsp/lpc10.h>
#include <spandsp/private/lpc10.h>
#undef lrint
#undef lrintf

namespace ringwell {
namespace {

// The coder writes the 54 bits of its frame most significant bit first, so that the synchronisation bit,
// the 54th, is bit 2 of byte 6; our frame carries the same bits least significant first.
constexpr std::uint8_t Reversed(std::uint8_t byte) {
    std::uint8_t out = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
        out = static_cast<std::uint8_t>(out | (((unsigned{byte} >> bit) & 1U) << (7 - bit)));
    return out;
}

constexpr std::uint8_t kLastByteBits = 0x3F;  // 54 - 48 bits of the frame in byte 6

// The coder's synthesis runs on the scale of 12-bit samples; it divides by this before its conversion.
constexpr float kSynthesisScale = 4096.0F;
constexpr float kFullScale = 32768.0F;
constexpr long kSampleSpan = 65536;

// The standard's noise generator. Its reference keeps one for the program, so all our decoders draw from
// this one: each loads it into its coder's state before a frame and stores it back after.
struct NoiseGenerator {
    std::int32_t j = 1;
    std::int32_t k = 4;
    std::array<std::int16_t, 5> y = {-21161, -8478, 30892, -10216, 16950};
};
std::mutex gNoiseLock;  // decoders on other threads take turns with it
NoiseGenerator gNoise;

std::int16_t Clamped(long sample) {
    return static_cast<std::int16_t>(std::clamp<long>(sample, std::numeric_limits<std::int16_t>::min(),
                                                      std::numeric_limits<std::int16_t>::max()));
}

// Past this, a frame of nonsense has set the synthesis off, and the coder's own samples are all there is; a
// NaN is no value either.
constexpr float kPlausibleSynthesis = 4.0F * kSynthesisScale;  // four times full scale
bool Plausible(float synthesised) { return std::abs(synthesised) <= kPlausibleSynthesis; }
// A synthesised value as a sample: rounded, ties to even.
long Rounded(float synthesised) { return std::lrint(kFullScale * (synthesised / kSynthesisScale)); }
// What the coder itself makes of it: a truncating conversion, then a cast that wraps past full scale.
std::int16_t AsTheCoderWrites(float synthesised) {
    return static_cast<std::int16_t>(static_cast<long>(kFullScale * (synthesised / kSynthesisScale)));
}

}  // namespace

void Lpc10EncoderState::Release::operator()(lpc10_encode_state_s* state) const { lpc10_encode_free(state); }
void Lpc10DecoderState::Release::operator()(lpc10_decode_state_s* state) const { lpc10_decode_free(state); }

Lpc10EncoderState::Lpc10EncoderState() : state_(lpc10_encode_init(nullptr, 0)) {
    if (!state_) throw std::bad_alloc();
}

void Lpc10EncoderState::Init() { lpc10_encode_init(state_.get(), 0); }

int Lpc10EncoderState::EncodeFrame(std::span<const std::int16_t, kLpc10FrameSamples> samples,
                                   std::span<std::uint8_t, kLpc10FrameBytes> frame) {
    std::array<std::uint8_t, kLpc10FrameBytes> code{};
    lpc10_encode(state_.get(), code.data(), samples.data(), static_cast<int>(kLpc10FrameSamples));
    std::transform(code.begin(), code.end(), frame.begin(), Reversed);
    frame[kLpc10FrameBytes - 1] &= kLastByteBits;
    return static_cast<int>(kLpc10FrameBytes);
}

Lpc10DecoderState::Lpc10DecoderState() : state_(lpc10_decode_init(nullptr, 0)) {
    if (!state_) throw std::bad_alloc();
}

void Lpc10DecoderState::Init() {
    lpc10_decode_init(state_.get(), 0);
    lastSample_ = 0;
}

int Lpc10DecoderState::DecodeFrame(std::span<const std::uint8_t, kLpc10FrameBytes> frame,
                                   std::span<std::int16_t, kLpc10FrameSamples> samples) {
    std::array<std::uint8_t, kLpc10FrameBytes> code{};
    std::transform(frame.begin(), frame.end(), code.begin(), Reversed);
    code[kLpc10FrameBytes - 1] = Reversed(frame[kLpc10FrameBytes - 1] & kLastByteBits);

    // The coder truncates its samples to 16 bits, which wraps past full scale, so its floats are read where
    // it leaves them: the samples it synthesised ahead in the last frame wait at the start of its buffer, and
    // once it has shifted this frame out, the end of the frame is still in the buffer behind what it kept.
    std::array<std::optional<float>, kLpc10FrameSamples> synthesised{};
    const auto ahead =
        static_cast<std::size_t>(std::clamp<std::int32_t>(state_->buflen, 0, kLpc10FrameSamples));
    for (std::size_t i = 0; i < ahead; ++i) synthesised[i] = state_->buf[i];

    std::array<std::int16_t, kLpc10FrameSamples> written{};
    {
        const std::lock_guard lock(gNoiseLock);
        state_->j = gNoise.j;
        state_->k = gNoise.k;
        std::copy(gNoise.y.begin(), gNoise.y.end(), std::begin(state_->y));
        lpc10_decode(state_.get(), written.data(), code.data(), static_cast<int>(kLpc10FrameBytes));
        gNoise.j = state_->j;
        gNoise.k = state_->k;
        std::copy(std::begin(state_->y), std::end(state_->y), gNoise.y.begin());
    }
    const auto kept =
        static_cast<std::size_t>(std::clamp<std::int32_t>(state_->buflen, 0, kLpc10FrameSamples));
    for (std::size_t i = std::max(kept, ahead); i < kLpc10FrameSamples; ++i) synthesised[i] = state_->buf[i];

    // A float is taken only where the coder wrote what it makes of it; a sample in between is unwrapped to
    // the value nearest the one before it. Then all are clamped.
    long previous = lastSample_;
    for (std::size_t i = 0; i < kLpc10FrameSamples; ++i) {
        long sample = written[i];
        if (synthesised[i] && Plausible(*synthesised[i]) && AsTheCoderWrites(*synthesised[i]) == written[i]) {
            sample = Rounded(*synthesised[i]);
        } else {
            sample += kSampleSpan * std::lround(static_cast<double>(previous - sample) / kSampleSpan);
        }
        samples[i] = Clamped(sample);
        // A wrong guess must not carry the rest of the frame off to ever larger values.
        previous = std::clamp(sample, -kSampleSpan, kSampleSpan);
    }
    lastSample_ = previous;
    return static_cast<int>(kLpc10FrameSamples);
}

}  // namespace ringwell
