#include "net/sealed_frame.h"

#include <algorithm>
#include <cstring>

#include "core/system/vs_memory_buffer.h"
#include "net/cipher_stream.h"

namespace ringwell {

namespace {

void PutU32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

std::uint32_t GetU32(const std::uint8_t* at) {
    return (static_cast<std::uint32_t>(at[0]) << 24) | (static_cast<std::uint32_t>(at[1]) << 16) |
           (static_cast<std::uint32_t>(at[2]) << 8) | at[3];
}

int AesBits(std::uint32_t code) { return code == 3 ? 128 : code == 4 ? 192 : 256; }

}  // namespace

std::optional<std::vector<std::uint8_t>> VsFrameBuild(const IVsFrameMessage& message, std::uint32_t sequence,
                                                      std::uint32_t cipherCode, std::string_view keyText) {
    if (cipherCode > static_cast<std::uint32_t>(FrameCipher::Aes256)) return std::nullopt;
    const bool sealing = cipherCode >= static_cast<std::uint32_t>(FrameCipher::Des);
    const std::size_t bodySize = message.BodySize();
    if (bodySize > kMaxFrameSize) return std::nullopt;
    const std::size_t recordSize = bodySize + kBodyRecordHeaderSize;
    const std::size_t offset = kFrameHeaderSize + (sealing ? kSealedHeaderSize : 0);
    if (offset + recordSize > kMaxFrameSize) return std::nullopt;

    std::vector<std::uint8_t> frame(offset + recordSize, 0);
    PutU32(frame.data() + offset, kFrameMarker);
    PutU32(frame.data() + offset + 4, sequence);
    message.WriteBody(std::span(frame.data() + offset + kBodyRecordHeaderSize, bodySize));
    std::uint32_t type = message.TypeNumber() & ~kFrameSealedBit;

    if (sealing) {
        type |= kFrameSealedBit;
        CVsMemoryBuffer ciphertext(1024);
        const auto record = std::as_bytes(std::span(frame.data() + offset, recordSize));
        std::size_t done = 0;
        bool written = false;
        if (cipherCode == static_cast<std::uint32_t>(FrameCipher::Des)) {
            CVsCipher cipher;
            cipher.InitEncrypt(keyText, &ciphertext, 3, 3);
            written = cipher.Encrypt(record, done) && done == recordSize;
            cipher.Finish();
        } else {
            CVsAesCipher cipher;
            cipher.InitEncrypt(keyText, &ciphertext, AesBits(cipherCode));
            written = cipher.Encrypt(record, done) && done == recordSize;
            cipher.Finish();
        }
        if (!written || ciphertext.GetSize() == 0) return std::nullopt;
        const std::size_t sealedSize = ciphertext.GetSize() + kFrameHeaderSize + kSealedHeaderSize;
        if (sealedSize > kMaxFrameSize) return std::nullopt;
        std::vector<std::uint8_t> sealed(sealedSize, 0);
        std::memcpy(sealed.data() + kFrameHeaderSize + kSealedHeaderSize, ciphertext.GetData(),
                    ciphertext.GetSize());
        PutU32(sealed.data() + 8, cipherCode);
        PutU32(sealed.data() + 12, static_cast<std::uint32_t>(recordSize));
        frame = std::move(sealed);
    }
    PutU32(frame.data(), type);
    PutU32(frame.data() + 4, static_cast<std::uint32_t>(frame.size() - kFrameHeaderSize));
    return frame;
}

std::optional<FrameHeader> VsFrameParseHeader(std::span<const std::uint8_t> data) {
    if (data.size() < kFrameHeaderSize) return std::nullopt;
    const std::uint32_t first = GetU32(data.data());
    const std::uint32_t payload = GetU32(data.data() + 4);
    if (data.size() - kFrameHeaderSize < payload) return std::nullopt;
    FrameHeader header;
    header.type = first & ~kFrameSealedBit;
    header.sealed = (first & kFrameSealedBit) != 0;
    header.payloadSize = payload;
    return header;
}

std::optional<std::vector<std::uint8_t>> VsFrameOpen(std::string_view keyText,
                                                     std::span<const std::uint8_t> payload) {
    if (payload.size() < kSealedHeaderSize) return std::nullopt;
    const std::uint32_t code = GetU32(payload.data());
    const std::uint32_t plainSize = GetU32(payload.data() + 4);
    if (plainSize == 0) return std::vector<std::uint8_t>{};
    if (plainSize > kMaxFrameSize) return std::nullopt;
    std::size_t unit = 0;
    if (code == static_cast<std::uint32_t>(FrameCipher::Des))
        unit = 24;
    else if (code >= static_cast<std::uint32_t>(FrameCipher::Aes128) &&
             code <= static_cast<std::uint32_t>(FrameCipher::Aes256))
        unit = VsAesContext::kUnitSize;
    else
        return std::nullopt;
    const auto ciphertext = payload.subspan(kSealedHeaderSize);
    // Units are enciphered whole: a cut unit is damage, and deciphering it would invent its missing bytes.
    if (ciphertext.size() % unit != 0 || ciphertext.size() < plainSize) return std::nullopt;

    CVsMemoryBuffer source(1024);
    if (!source.Append(std::as_bytes(ciphertext))) return std::nullopt;
    std::vector<std::uint8_t> plain(plainSize, 0);
    const auto out = std::as_writable_bytes(std::span(plain));
    bool complete = false;
    if (unit == 24) {
        CVsCipher cipher;
        cipher.InitDecrypt(keyText, &source, 3, 3);
        complete = cipher.ReadExact(out);
        cipher.Finish();
    } else {
        CVsAesCipher cipher;
        cipher.InitDecrypt(keyText, &source, AesBits(code));
        complete = cipher.ReadExact(out);
        cipher.Finish();
    }
    if (!complete) return std::nullopt;
    return plain;
}

bool VsFrameLoadMessage(IVsFrameMessage& message, std::span<const std::uint8_t>& cursor) {
    if (!message.CheckBody(cursor)) return false;
    const std::size_t used = message.ReadBody(cursor);
    cursor = cursor.subspan(std::min(used, cursor.size()));
    return true;
}

}  // namespace ringwell
