#include "codecs/voice/voice_packet.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "codecs/voice/adpcm.h"
#include "codecs/voice/g711.h"

namespace ringwell {
namespace {

constexpr std::size_t kMaxField = std::numeric_limits<std::uint16_t>::max();

void PutU16(std::span<std::uint8_t> out, std::size_t at, std::size_t value) {
    out[at] = static_cast<std::uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

std::uint16_t GetU16(std::span<const std::uint8_t> in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

// Before an ADPCM run's codes: the predicted value (16 bits) and the step index (8 bits) it starts from.
constexpr std::size_t kAdpcmPrefixSize = 3;

std::size_t AdpcmBytes(std::size_t count) { return kAdpcmPrefixSize + (count + 1) / 2; }

bool IsCelp(int id) {
    return id >= static_cast<int>(VoiceCodecId::Celp45) && id <= static_cast<int>(VoiceCodecId::Celp23);
}

// Codes the samples as codec data (no count) into out; the number of samples coded goes to coded. Returns
// the bytes written, 0 when nothing could be coded or out is too small.
std::size_t EncodeData(VoiceCodecState& encoder, std::span<const std::int16_t> samples,
                       std::span<std::uint8_t> out, std::size_t& coded) {
    const int id = encoder.codecId;
    const VoiceCodecInfo info = VoiceCodecInfoFor(id);
    coded = 0;
    switch (info.kind) {
        case VoiceCodecKind::Frames: {
            if (!encoder.coder) return 0;
            const auto frameSamples = static_cast<std::size_t>(info.samplesPerFrame);
            const auto frameBytes = static_cast<std::size_t>(info.bytesPerFrame);
            const std::size_t frames = samples.size() / frameSamples;
            if (frames == 0 || frames * frameBytes > out.size()) return 0;
            encoder.coder->ApplyComplexity();
            for (std::size_t f = 0; f < frames; ++f) {
                if (!encoder.coder->EncodeFrame(samples.subspan(f * frameSamples, frameSamples),
                                                out.subspan(f * frameBytes, frameBytes))) {
                    return 0;
                }
            }
            coded = frames * frameSamples;
            return frames * frameBytes;
        }
        case VoiceCodecKind::Companded: {
            if (samples.empty() || samples.size() > out.size()) return 0;
            const auto count = static_cast<int>(samples.size());
            if (id == static_cast<int>(VoiceCodecId::Ulaw)) {
                UlawEncodeBuffer(samples.data(), out.data(), count);
            } else {
                AlawEncodeBuffer(samples.data(), out.data(), count);
            }
            coded = samples.size();
            return samples.size();
        }
        case VoiceCodecKind::Adpcm: {
            if (samples.empty() || AdpcmBytes(samples.size()) > out.size()) return 0;
            PutU16(out, 0, static_cast<std::uint16_t>(encoder.adpcm.predicted));
            out[2] = static_cast<std::uint8_t>(encoder.adpcm.stepIndex);
            const std::size_t codes = AdpcmEncode(samples, out.subspan(kAdpcmPrefixSize), encoder.adpcm);
            coded = samples.size();
            return kAdpcmPrefixSize + codes;
        }
        case VoiceCodecKind::None:
            break;
    }
    return 0;
}

// Decodes up to count samples of codec data; returns the samples written.
std::size_t DecodeData(VoiceCodecState& decoder, std::span<const std::uint8_t> data,
                       std::span<std::int16_t> out, std::size_t count) {
    const int id = decoder.codecId;
    const VoiceCodecInfo info = VoiceCodecInfoFor(id);
    count = std::min(count, out.size());
    switch (info.kind) {
        case VoiceCodecKind::Frames: {
            if (!decoder.coder) return 0;
            const auto frameSamples = static_cast<std::size_t>(info.samplesPerFrame);
            const auto frameBytes = static_cast<std::size_t>(info.bytesPerFrame);
            const std::size_t frames = std::min(count / frameSamples, data.size() / frameBytes);
            std::size_t written = 0;
            for (std::size_t f = 0; f < frames; ++f) {
                if (!decoder.coder->DecodeFrame(data.subspan(f * frameBytes, frameBytes),
                                                out.subspan(written, frameSamples))) {
                    break;
                }
                written += frameSamples;
            }
            return written;
        }
        case VoiceCodecKind::Companded: {
            const auto n = static_cast<int>(std::min(count, data.size()));
            if (id == static_cast<int>(VoiceCodecId::Ulaw))
                return static_cast<std::size_t>(UlawDecodeBuffer(data.data(), out.data(), n));
            return static_cast<std::size_t>(AlawDecodeBuffer(data.data(), out.data(), n));
        }
        case VoiceCodecKind::Adpcm: {
            if (data.size() < kAdpcmPrefixSize) return 0;
            AdpcmState start;
            start.predicted = static_cast<std::int16_t>(GetU16(data, 0));
            // Our encoder never sends an index past the table; a packet that does is not ours to guess at.
            if (data[2] > kAdpcmMaxStepIndex) return 0;
            start.stepIndex = static_cast<std::int8_t>(data[2]);
            return AdpcmDecode(data.subspan(kAdpcmPrefixSize), out.first(count), start);
        }
        case VoiceCodecKind::None:
            break;
    }
    return 0;
}

// The room that a bare run of count samples needs.
std::size_t RunCapacityNeeded(int id, std::size_t count) {
    const VoiceCodecInfo info = VoiceCodecInfoFor(id);
    switch (info.kind) {
        case VoiceCodecKind::Frames: {
            const std::size_t bytes = count / static_cast<std::size_t>(info.samplesPerFrame) *
                                      static_cast<std::size_t>(info.bytesPerFrame);
            return IsCelp(id) ? bytes + 2 : bytes;
        }
        case VoiceCodecKind::Adpcm:
            return AdpcmBytes(count);
        case VoiceCodecKind::Companded:
            return count + 2;
        case VoiceCodecKind::None:
            break;
    }
    return 0;
}

// A 16-bit sequence number s follows last when it lies in the half of the circle ahead of it.
bool IsBehind(std::uint16_t s, std::uint16_t last) { return static_cast<std::uint16_t>(s - last) >= 0x8000; }

}  // namespace

bool VoicePacketIsValid(std::span<const std::uint8_t> packet) {
    if (packet.size() < kVoicePacketHeaderSize) return false;
    const int id = packet[2] & kVoicePacketIdMask;
    if (id < 1 || id > kLastVoiceCodecId) return false;
    return GetU16(packet, 3) == packet.size();
}

std::size_t VoicePacketEncode(std::span<std::uint8_t> packet, std::span<const std::int16_t> samples,
                              const VoicePayloadCipher* cipher, VoiceCodecState& encoder) {
    const int id = encoder.codecId;
    if (id < 1 || id > kLastVoiceCodecId) return 0;
    constexpr std::size_t kDataOffset = kVoicePacketHeaderSize + kVoicePacketCountSize;
    if (packet.size() < kDataOffset) return 0;
    // A packet's length and sample count are 16-bit fields: what they cannot say is not encoded at all.
    const VoiceCodecInfo info = VoiceCodecInfoFor(id);
    std::size_t codable = samples.size();
    std::size_t needed = codable;
    if (info.kind == VoiceCodecKind::Frames) {
        const std::size_t frames = codable / static_cast<std::size_t>(info.samplesPerFrame);
        codable = frames * static_cast<std::size_t>(info.samplesPerFrame);
        needed = frames * static_cast<std::size_t>(info.bytesPerFrame);
    } else if (info.kind == VoiceCodecKind::Adpcm) {
        needed = AdpcmBytes(codable);
    }
    if (codable > kMaxField || kDataOffset + needed > kMaxField) return 0;

    std::size_t coded = 0;
    const std::size_t dataBytes = EncodeData(encoder, samples, packet.subspan(kDataOffset), coded);
    if (dataBytes == 0) return 0;

    const std::size_t total = kDataOffset + dataBytes;
    PutU16(packet, kVoicePacketHeaderSize, coded);
    std::uint8_t codecByte = static_cast<std::uint8_t>(id);
    if (cipher != nullptr) {
        cipher->Encrypt(packet.subspan(kVoicePacketHeaderSize, total - kVoicePacketHeaderSize));
        codecByte |= kVoicePacketEncrypted;
    }
    PutU16(packet, 0, encoder.sequence);
    packet[2] = codecByte;
    PutU16(packet, 3, total);
    ++encoder.sequence;
    return total;
}

std::size_t VoicePacketDecode(std::span<const std::uint8_t> packet, std::span<std::int16_t> samples,
                              const VoicePayloadCipher* cipher, VoiceCodecState& decoder) {
    if (!VoicePacketIsValid(packet)) return 0;
    if (packet.size() < kVoicePacketHeaderSize + kVoicePacketCountSize) return 0;
    // Enciphered speech that we hold no key for would only play as noise.
    if ((packet[2] & kVoicePacketEncrypted) != 0 && cipher == nullptr) return 0;

    const std::uint16_t sequence = GetU16(packet, 0);
    if (decoder.accepted && IsBehind(sequence, decoder.sequence)) return 0;
    if (static_cast<std::uint16_t>(sequence - decoder.sequence) > 1) VoiceDecoderReset(decoder);
    decoder.sequence = sequence;
    decoder.accepted = true;

    std::span<const std::uint8_t> payload = packet.subspan(kVoicePacketHeaderSize);
    std::vector<std::uint8_t> plain;
    if ((packet[2] & kVoicePacketEncrypted) != 0 && cipher != nullptr) {
        plain.assign(payload.begin(), payload.end());
        cipher->Decrypt(plain);
        payload = plain;
    }

    const int id = packet[2] & kVoicePacketIdMask;
    if (id != decoder.codecId && !VoiceDecoderSelect(id, decoder)) return 0;

    const std::size_t count = GetU16(payload, 0);
    if (count == 0 || count > samples.size()) return 0;
    const std::size_t written = DecodeData(decoder, payload.subspan(kVoicePacketCountSize), samples, count);
    return written >= count ? count : 0;
}

std::size_t VoiceFramesEncode(std::span<std::uint8_t> run, std::span<const std::int16_t> samples,
                              const VoicePayloadCipher* cipher, VoiceCodecState& encoder) {
    const int id = encoder.codecId;
    if (id < 1 || id > kLastVoiceCodecId) return 0;
    if (run.size() < RunCapacityNeeded(id, samples.size())) return 0;
    std::size_t coded = 0;
    const std::size_t bytes = EncodeData(encoder, samples, run, coded);
    if (bytes == 0) return 0;
    if (cipher != nullptr) cipher->Encrypt(run.first(bytes));
    ++encoder.sequence;
    return bytes;
}

std::size_t VoiceFramesDecode(bool discontinuity, std::span<const std::uint8_t> run,
                              std::span<std::int16_t> samples, const VoicePayloadCipher* cipher,
                              VoiceCodecState& decoder) {
    if (discontinuity) VoiceDecoderReset(decoder);
    std::vector<std::uint8_t> plain;
    if (cipher != nullptr) {
        plain.assign(run.begin(), run.end());
        cipher->Decrypt(plain);
        run = plain;
    }
    return DecodeData(decoder, run, samples, samples.size());
}

}  // namespace ringwell
