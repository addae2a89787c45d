#include "codecs/voice/voice_codec.h"

#include <cstring>
#include <new>

#include "codecs/voice/voice_packet.h"

namespace ringwell {
namespace {

constexpr std::size_t kInputCapacity = 2048;
constexpr std::size_t kDefaultEncoderFrame = 240;
constexpr std::size_t kDecodeCapacity = 960;

std::span<const std::uint8_t> AsBytes(std::span<const std::int16_t> samples) {
    return {reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size_bytes()};
}

}  // namespace

CVoiceCodec::CVoiceCodec(const CodecRecord* codec, VoiceCodecDirection direction,
                         std::shared_ptr<IVoiceStream> downstream)
    : codec_(codec), downstream_(std::move(downstream)), direction_(direction) {}

CVoiceCodec::~CVoiceCodec() { Close(); }

int CVoiceCodec::Init() {
    if (!closed_ || codec_ == nullptr) return kVoiceCodecInitFailed;
    if (direction_ == VoiceCodecDirection::Encode) {
        if (!codec_->available) return kVoiceCodecInitFailed;
        auto encoder = VoiceEncoderStateNew();
        const int frame = VoiceEncoderSelect(*encoder, codec_->id);
        if (frame < 0) return kVoiceCodecInitFailed;
        frameSamples_ = frame == 0 ? kDefaultEncoderFrame : static_cast<std::size_t>(frame);
        encoder_ = std::move(encoder);
        input_.clear();
        input_.reserve(kInputCapacity);
    } else {
        decoder_ = VoiceDecoderStateNew();
        // A codec that cannot be selected now is selected by the first packet that names it.
        if (codec_->available) VoiceDecoderSelect(codec_->id, *decoder_);
    }
    closed_ = false;
    failed_ = false;
    return 0;
}

bool CVoiceCodec::Close() {
    encoder_.reset();
    decoder_.reset();
    input_.clear();
    input_.shrink_to_fit();
    downstream_.reset();
    closed_ = true;
    return true;
}

bool CVoiceCodec::Write(std::span<const std::uint8_t> data, std::size_t* taken) {
    if (taken != nullptr) *taken = 0;
    if (closed_ || !downstream_ || data.data() == nullptr || data.empty()) return false;
    const bool ok = direction_ == VoiceCodecDirection::Encode ? WriteSamples(data) : WritePacket(data);
    if (ok && taken != nullptr) *taken = data.size();
    return ok;
}

bool CVoiceCodec::WriteSamples(std::span<const std::uint8_t> data) {
    if (!encoder_ || failed_ || data.size() % 2 != 0) return false;
    try {
        input_.insert(input_.end(), data.begin(), data.end());
    } catch (const std::bad_alloc&) {
        // The stream has lost input; it takes no more until it is closed.
        input_.clear();
        failed_ = true;
        return false;
    }
    const std::size_t frameBytes = frameSamples_ * 2;
    std::vector<std::int16_t> frame(frameSamples_);
    std::vector<std::uint8_t> packet((frameSamples_ + 4) * 2);
    std::size_t consumed = 0;
    while (input_.size() - consumed >= frameBytes) {
        std::memcpy(frame.data(), input_.data() + consumed, frameBytes);
        consumed += frameBytes;
        const std::size_t length = VoicePacketEncode(packet, frame, nullptr, *encoder_);
        if (length != 0) downstream_->Write(std::span<const std::uint8_t>(packet).first(length), nullptr);
    }
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(consumed));
    return true;
}

bool CVoiceCodec::WritePacket(std::span<const std::uint8_t> data) {
    if (!decoder_) return false;
    std::vector<std::int16_t> samples(kDecodeCapacity);
    const std::size_t count = VoicePacketDecode(data, samples, nullptr, *decoder_);
    if (count == 0) return false;
    downstream_->Write(AsBytes(std::span<const std::int16_t>(samples).first(count)), nullptr);
    return true;
}

bool CVoiceCodec::Flush() {
    if (!closed_ && direction_ == VoiceCodecDirection::Encode && downstream_ && !input_.empty()) {
        const std::size_t frameBytes = frameSamples_ * 2;
        const std::vector<std::uint8_t> padding(frameBytes - input_.size() % frameBytes, 0);
        Write(padding, nullptr);
    }
    // Callers that only code frame runs have no downstream stream to flush.
    if (downstream_) downstream_->Flush();
    Close();
    return true;
}

bool CVoiceCodec::WriteText(std::string_view text) {
    if (text.empty()) return true;
    std::size_t taken = 0;
    Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, &taken);
    return taken == text.size();
}

std::size_t CVoiceCodec::EncodeFrames(std::span<const std::int16_t> samples, std::span<std::uint8_t> run) {
    if (closed_ || !encoder_) return 0;
    return VoiceFramesEncode(run, samples, nullptr, *encoder_);
}

std::size_t CVoiceCodec::DecodeFrames(bool discontinuity, std::span<const std::uint8_t> run,
                                      std::span<std::int16_t> samples) {
    if (closed_ || !decoder_) return 0;
    return VoiceFramesDecode(discontinuity, run, samples, nullptr, *decoder_);
}

}  // namespace ringwell
