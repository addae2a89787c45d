// The frames of the service protocols over TCP: an 8-byte header (bit 31 sealed, the message type, the
// payload size), then a body record that starts with a marker and the sender's sequence number, optionally
// sealed with one of the cipher filters under a session key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ringwell {

inline constexpr std::uint32_t kFrameMarker = 0xDA1F7AD1;
inline constexpr std::size_t kFrameHeaderSize = 8;
inline constexpr std::size_t kSealedHeaderSize = 8;
inline constexpr std::size_t kBodyRecordHeaderSize = 8;
inline constexpr std::size_t kMaxFrameSize = 102400;
inline constexpr std::uint32_t kFrameSealedBit = 0x80000000U;

enum class FrameCipher : std::uint32_t {
    None = 0,
    NoneToo = 1,
    Des = 2,  // the DES-family filter, three-key set-up, 24-byte units
    Aes128 = 3,
    Aes192 = 4,
    Aes256 = 5,
};

// A typed message of a service protocol, as the clients define them.
class IVsFrameMessage {
  public:
    virtual ~IVsFrameMessage() = default;
    [[nodiscard]] virtual std::uint32_t TypeNumber() const = 0;
    [[nodiscard]] virtual std::size_t BodySize() const = 0;
    // Writes exactly BodySize() bytes.
    virtual void WriteBody(std::span<std::uint8_t> out) const = 0;
    // Whether the bytes hold a well-formed body, without taking them.
    [[nodiscard]] virtual bool CheckBody(std::span<const std::uint8_t> in) const = 0;
    // Takes the body and returns the number of bytes it used.
    virtual std::size_t ReadBody(std::span<const std::uint8_t> in) = 0;
};

// A whole frame, or nothing: an unknown cipher code, or a frame above kMaxFrameSize.
std::optional<std::vector<std::uint8_t>> VsFrameBuild(const IVsFrameMessage& message, std::uint32_t sequence,
                                                      std::uint32_t cipherCode, std::string_view keyText);

struct FrameHeader {
    std::uint32_t type = 0;  // the sealed bit cleared
    std::size_t headerSize = kFrameHeaderSize;
    std::size_t payloadSize = 0;
    bool sealed = false;
};
// Nothing until the data holds a whole frame.
std::optional<FrameHeader> VsFrameParseHeader(std::span<const std::uint8_t> data);

// Opens a sealed payload into its body record. An empty record for a plain size of 0. Nothing for an
// unknown cipher code, a ciphertext that is not a whole number of units or shorter than the plain size.
std::optional<std::vector<std::uint8_t>> VsFrameOpen(std::string_view keyText,
                                                     std::span<const std::uint8_t> payload);

// The message's check first; only a body that checks is read, and the cursor moves past it.
bool VsFrameLoadMessage(IVsFrameMessage& message, std::span<const std::uint8_t>& cursor);

inline std::size_t VsMessageBodySize(const IVsFrameMessage& message) { return message.BodySize(); }

}  // namespace ringwell
