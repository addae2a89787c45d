// One classic STUN message (binding and shared-secret requests and answers, without the magic cookie of
// later versions) in memory, and its reading from and writing to the wire.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/text/vs_string.h"
#include "net/inet_address.h"

namespace ringwell {

enum class StunMessageType : std::uint16_t {
    BindingRequest = 0x0001,
    BindingResponse = 0x0101,
    BindingErrorResponse = 0x0111,
    SharedSecretRequest = 0x0002,
    SharedSecretResponse = 0x0102,
    SharedSecretErrorResponse = 0x0112,
};

enum class StunAttribute : std::uint16_t {
    MappedAddress = 1,
    ResponseAddress = 2,
    ChangeRequest = 3,
    SourceAddress = 4,
    ChangedAddress = 5,
    UserName = 6,
    Password = 7,
    MessageIntegrity = 8,
    ErrorCode = 9,
    UnknownAttributes = 10,
    ReflectedFrom = 11,
};

inline constexpr std::uint32_t kNoStunType = 0xFFFF;
inline constexpr std::size_t kStunHeaderSize = 20;
inline constexpr std::size_t kStunIntegritySize = 20;
// CHANGE-REQUEST's flag bits.
inline constexpr std::uint32_t kStunChangeIp = 4;
inline constexpr std::uint32_t kStunChangePort = 2;
// What a fresh record holds as its integrity value until an answer carries one.
inline constexpr std::string_view kStunInitialIntegrity = "otug-bbj-zgawsvnmmis";

using StunTransactionId = std::array<std::uint8_t, 16>;

// A fresh random transaction id.
[[nodiscard]] StunTransactionId NewStunTransactionId();

struct StunMessage {
    StunMessage() { Reset(); }

    // Back to an empty record with no type and a fresh transaction id.
    void Reset();

    // The record may be sent, or was received whole: see the rules per type in the source.
    [[nodiscard]] bool IsValid() const;
    [[nodiscard]] bool IsErrorResponse() const;
    [[nodiscard]] bool HasChangeRequest() const { return changeIp || changePort; }
    [[nodiscard]] bool IsType(StunMessageType t) const { return type == static_cast<std::uint32_t>(t); }
    // The number of bytes BuildStunMessage writes for the record.
    [[nodiscard]] std::size_t EncodedSize() const;

    std::uint32_t type = kNoStunType;
    StunTransactionId transactionId{};
    // Empty (address 0) when absent.
    CVsInetAddress mappedAddress;
    CVsInetAddress responseAddress;
    CVsInetAddress changedAddress;
    CVsInetAddress sourceAddress;
    CVsInetAddress reflectedFrom;
    bool changeIp = false;
    bool changePort = false;
    std::optional<std::vector<std::uint8_t>> userName;
    std::optional<std::vector<std::uint8_t>> password;
    bool hasIntegrity = false;
    std::array<std::uint8_t, kStunIntegritySize> integrity{};
    // 0: no ERROR-CODE attribute.
    std::uint32_t errorCode = 0;
    CVsString reason;
    std::vector<std::uint16_t> unknownAttributes;
};

// Reads one datagram into the record. The integrity key checks a MESSAGE-INTEGRITY attribute; with no key
// such a message cannot be trusted and is refused. On false the record is reset.
bool ParseStunMessage(StunMessage& message, std::span<const std::uint8_t> datagram, std::size_t* consumed,
                      std::string_view integrityKey);

// The encoded message, or nothing when the record is not valid. The integrity key signs it when the
// record's integrity flag is set.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> BuildStunMessage(const StunMessage& message,
                                                                        std::string_view integrityKey);

}  // namespace ringwell
