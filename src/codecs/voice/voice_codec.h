// The codec stream object: it turns 16-bit samples into voice packets, or packets into samples, and hands
// the result to a downstream stream; it also codes bare frame runs for callers that carry them in RTP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "codecs/voice/codec_registry.h"
#include "codecs/voice/voice_codec_state.h"
#include "codecs/voice/voice_stream.h"

namespace ringwell {

enum class VoiceCodecDirection { Decode, Encode };

inline constexpr int kVoiceCodecInitFailed = 2;

class CVoiceCodec final : public IVoiceStream {
  public:
    // codec may be null (Init then fails); downstream may be null for callers that use only the frame-run
    // operations.
    CVoiceCodec(const CodecRecord* codec, VoiceCodecDirection direction,
                std::shared_ptr<IVoiceStream> downstream);
    ~CVoiceCodec() override;
    CVoiceCodec(const CVoiceCodec&) = delete;
    CVoiceCodec& operator=(const CVoiceCodec&) = delete;

    // 0 on success; kVoiceCodecInitFailed when already open, without a codec, or when the encoder cannot be
    // made.
    int Init();
    bool Close();

    [[nodiscard]] bool IsReady() const { return true; }
    // Encoder: samples (whole 16-bit values), sent downstream one packet per encoder frame. Decoder: one
    // packet, sent downstream as samples.
    bool Write(std::span<const std::uint8_t> data, std::size_t* taken) override;
    // Sends the last partial frame padded with silence, flushes downstream, and closes.
    bool Flush() override;
    bool WriteText(std::string_view text);
    [[nodiscard]] const CodecRecord* GetCodec() const { return codec_; }
    // Bare frame runs: bytes written, and samples written.
    std::size_t EncodeFrames(std::span<const std::int16_t> samples, std::span<std::uint8_t> run);
    std::size_t DecodeFrames(bool discontinuity, std::span<const std::uint8_t> run,
                             std::span<std::int16_t> samples);

    [[nodiscard]] bool IsClosed() const { return closed_; }
    // Input bytes held back until a whole frame is there (encoder).
    [[nodiscard]] std::size_t HeldBytes() const { return input_.size(); }

  private:
    bool WriteSamples(std::span<const std::uint8_t> data);
    bool WritePacket(std::span<const std::uint8_t> data);

    const CodecRecord* codec_;
    std::unique_ptr<VoiceCodecState> encoder_;
    std::unique_ptr<VoiceCodecState> decoder_;
    std::size_t frameSamples_ = 0;
    bool closed_ = true;
    bool failed_ = false;
    std::shared_ptr<IVoiceStream> downstream_;
    VoiceCodecDirection direction_;
    std::vector<std::uint8_t> input_;
};

}  // namespace ringwell
