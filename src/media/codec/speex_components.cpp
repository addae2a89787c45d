#include "media/codec/speex_components.h"

#include <speex/speex.h>

#include <algorithm>
#include <vector>

#include "core/memory/vs_buffer.h"
#include "media/codec/sample_conversion.h"
#include "media/codec/timestamp_gap.h"

namespace ringwell {

bool SpeexCoder::Open(Direction direction) {
    Close();
    const SpeexMode* mode = speex_lib_get_mode(SPEEX_MODEID_NB);
    state_ = direction == Direction::Encode ? speex_encoder_init(mode) : speex_decoder_init(mode);
    if (state_ == nullptr) return false;
    direction_ = direction;
    speex_bits_init(&bits_);
    spx_int32_t frameSize = 0;
    if (direction == Direction::Encode)
        speex_encoder_ctl(state_, SPEEX_GET_FRAME_SIZE, &frameSize);
    else
        speex_decoder_ctl(state_, SPEEX_GET_FRAME_SIZE, &frameSize);
    // The input buffer must hold a whole frame; a coder that says otherwise is not one we can drive.
    if (frameSize <= 0 || static_cast<std::size_t>(frameSize) > kSpeexInputSamples) {
        Close();
        return false;
    }
    frameSize_ = static_cast<std::uint32_t>(frameSize);
    return true;
}

void SpeexCoder::Close() {
    if (state_ == nullptr) return;
    speex_bits_destroy(&bits_);
    if (direction_ == Direction::Encode)
        speex_encoder_destroy(state_);
    else
        speex_decoder_destroy(state_);
    state_ = nullptr;
    frameSize_ = 0;
}

CSpeexEncoder::CSpeexEncoder(const CodecComponentSettings& settings)
    : quality_(settings.speexQuality), complexity_(settings.speexComplexity) {}

void CSpeexEncoder::Start() {
    if (started_) return;
    Stop();
    if (!coder_.Open(SpeexCoder::Direction::Encode)) return;
    auto quality = static_cast<spx_int32_t>(quality_);
    auto complexity = static_cast<spx_int32_t>(complexity_);
    speex_encoder_ctl(coder_.state(), SPEEX_SET_QUALITY, &quality);
    speex_encoder_ctl(coder_.state(), SPEEX_SET_COMPLEXITY, &complexity);
    marker_ = true;
    running_ = kFirstTimestamp;
    fill_ = 0;
    started_ = true;
}

void CSpeexEncoder::Stop() {
    if (!started_) return;
    started_ = false;
    coder_.Close();
    fill_ = 0;
    running_ = 0;
}

void CSpeexEncoder::EncodeSamples(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) {
    running_ += skippedSamples;
    // A captured block is larger than the input buffer: it goes in as runs that fit, each followed by
    // the frames it completes.
    while (!samples.empty()) {
        const std::size_t take = std::min(samples.size(), input_.size() - fill_);
        SamplesToFloat(samples.first(take), std::span(input_).subspan(fill_, take));
        fill_ += take;
        samples = samples.subspan(take);
        EncodeWholeFrames();
    }
}

void CSpeexEncoder::EncodeWholeFrames() {
    const std::size_t frame = coder_.FrameSize();
    while (fill_ >= frame) {
        speex_bits_reset(coder_.bits());
        speex_encode(coder_.state(), input_.data(), coder_.bits());
        std::array<char, kSpeexMaxFrameBytes> coded{};
        const int written = speex_bits_write(coder_.bits(), coded.data(), static_cast<int>(coded.size()));
        std::copy(input_.begin() + static_cast<std::ptrdiff_t>(frame),
                  input_.begin() + static_cast<std::ptrdiff_t>(fill_), input_.begin());
        fill_ -= frame;
        auto data =
            written > 0
                ? CVsBuffer::CopyOf(std::as_bytes(std::span(coded).first(static_cast<std::size_t>(written))))
                : std::nullopt;
        if (data) {
            SendPacket(running_, PayloadType::Speex, std::move(*data), marker_);
            marker_ = false;
        }
        running_ += static_cast<std::uint32_t>(frame);
    }
}

void CSpeexDecoder::Start() {
    Stop();
    if (!coder_.Open(SpeexCoder::Direction::Decode)) return;
    expected_.reset();
    started_ = true;
}

void CSpeexDecoder::Stop() {
    started_ = false;
    coder_.Close();
}

bool CSpeexDecoder::DecodeFrame(SpeexBits* bits) {
    std::vector<float> decoded(coder_.FrameSize());
    if (speex_decode(coder_.state(), bits, decoded.data()) != 0) return false;
    if (bits != nullptr && speex_bits_remaining(bits) < 0) return false;  // read past the payload
    std::vector<std::int16_t> samples(decoded.size());
    std::transform(decoded.begin(), decoded.end(), samples.begin(), FloatToSampleRounded);
    SendSamples(SampleBlock(std::move(samples)));
    return true;
}

void CSpeexDecoder::DecodePayload(std::uint32_t timestamp, std::span<const std::uint8_t> payload) {
    const std::uint32_t frame = coder_.FrameSize();
    const std::uint32_t missing = SamplesToFill(expected_, timestamp);
    for (std::uint32_t filled = 0; filled < missing; filled += frame)
        if (!DecodeFrame(nullptr)) break;

    // The bits of a payload are read once, then frame after frame until the coder finds no more.
    std::vector<char> bytes(payload.begin(), payload.end());
    speex_bits_read_from(coder_.bits(), bytes.data(), static_cast<int>(bytes.size()));
    std::uint32_t decoded = 0;
    for (int i = 0; i < kMostFramesPerPayload && DecodeFrame(coder_.bits()); ++i) decoded += frame;
    expected_ = timestamp + decoded;
}

}  // namespace ringwell
