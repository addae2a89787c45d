// The Speex narrow-band encoder and decoder of a line (internal payload type 97): one frame of the coder's
// size (160 samples) to each packet sent; a received payload may hold several.
#pragma once

#include <speex/speex_bits.h>

#include <array>
#include <cstdint>
#include <optional>

#include "media/codec/codec_component.h"
#include "media/codec/codec_manager_settings.h"

namespace ringwell {

// The most bytes one coded frame may take.
inline constexpr std::size_t kSpeexMaxFrameBytes = 160;
// Captured samples wait here, as floats, until a frame is whole.
inline constexpr std::size_t kSpeexInputSamples = 512;

// The coder's bit buffer and encoder or decoder state, made together and given back together.
class SpeexCoder {
  public:
    enum class Direction { Encode, Decode };

    SpeexCoder() = default;
    SpeexCoder(const SpeexCoder&) = delete;
    SpeexCoder& operator=(const SpeexCoder&) = delete;
    ~SpeexCoder() { Close(); }

    // False, with nothing held, when the coder cannot be made.
    bool Open(Direction direction);
    void Close();

    [[nodiscard]] bool IsOpen() const { return state_ != nullptr; }
    [[nodiscard]] void* state() const { return state_; }
    [[nodiscard]] SpeexBits* bits() { return &bits_; }
    [[nodiscard]] std::uint32_t FrameSize() const { return frameSize_; }

  private:
    SpeexBits bits_{};
    void* state_ = nullptr;
    Direction direction_ = Direction::Encode;
    std::uint32_t frameSize_ = 0;
};

class CSpeexEncoder final : public CCodecEncoderBase {
  public:
    static constexpr std::uint32_t kFirstTimestamp = 240;

    explicit CSpeexEncoder(const CodecComponentSettings& settings);

    void Start() override;
    void Stop() override;
    void EndTalkSpurt() override { marker_ = true; }

  private:
    void EncodeSamples(std::span<const std::int16_t> samples, std::uint32_t skippedSamples) override;
    void EncodeWholeFrames();

    std::uint32_t quality_;
    std::uint32_t complexity_;
    SpeexCoder coder_;
    std::array<float, kSpeexInputSamples> input_{};
    std::size_t fill_ = 0;
    std::uint32_t running_ = kFirstTimestamp;
    bool marker_ = true;
};

class CSpeexDecoder final : public CCodecDecoderBase {
  public:
    // More frames than this in one payload are not speech but a fault of the sender.
    static constexpr int kMostFramesPerPayload = 32;

    CSpeexDecoder() = default;

    void Start() override;
    void Stop() override;

  private:
    void DecodePayload(std::uint32_t timestamp, std::span<const std::uint8_t> payload) override;
    // One frame from the bits read, or concealed without them; false when no frame was decoded.
    bool DecodeFrame(SpeexBits* bits);

    SpeexCoder coder_;
    std::optional<std::uint32_t> expected_;
};

}  // namespace ringwell
