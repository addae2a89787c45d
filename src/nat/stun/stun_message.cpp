#include "nat/stun/stun_message.h"

#include <algorithm>

#include "core/memory/byte_reader.h"
#include "core/system/vs_random.h"
#include "net/hmac.h"

namespace ringwell {
namespace {

constexpr std::size_t kAttributeHeaderSize = 4;
constexpr std::size_t kAddressValueSize = 8;
constexpr std::size_t kAddressAttributeSize = kAttributeHeaderSize + kAddressValueSize;
constexpr std::size_t kChangeRequestAttributeSize = kAttributeHeaderSize + 4;
constexpr std::size_t kErrorCodeLeadSize = 4;
constexpr std::uint8_t kFamilyIpv4 = 1;
constexpr std::uint32_t kMaxErrorClass = 6;
constexpr std::uint32_t kMaxErrorNumber = 99;
constexpr std::uint32_t kUnknownAttributeCode = 420;

constexpr std::size_t Padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

bool IsAcceptedType(std::uint16_t type) {
    switch (static_cast<StunMessageType>(type)) {
        case StunMessageType::BindingRequest:
        case StunMessageType::BindingResponse:
        case StunMessageType::BindingErrorResponse:
        case StunMessageType::SharedSecretRequest:
        case StunMessageType::SharedSecretResponse:
        case StunMessageType::SharedSecretErrorResponse:
            return true;
    }
    return false;
}

Sha1Digest Sign(std::span<const std::uint8_t> bytes, std::string_view key) {
    Sha1Digest digest{};
    VsHmacSha1(bytes.data(), bytes.size(), reinterpret_cast<const std::uint8_t*>(key.data()), key.size(),
               &digest);
    return digest;
}

// An address attribute's value; nothing unless it is IPv4 with an address and a port.
std::optional<CVsInetAddress> ReadAddress(std::span<const std::uint8_t> value) {
    ByteReader in(value);
    if (value.size() < kAddressValueSize) return std::nullopt;
    (void)in.U8();
    if (in.U8() != kFamilyIpv4) return std::nullopt;
    const auto port = in.U16();
    const auto address = in.U32();
    if (!port || !address || *port == 0 || *address == 0) return std::nullopt;
    return CVsInetAddress(*address, *port);
}

CVsInetAddress* AddressSlot(StunMessage& m, StunAttribute type) {
    switch (type) {
        case StunAttribute::MappedAddress:
            return &m.mappedAddress;
        case StunAttribute::ResponseAddress:
            return &m.responseAddress;
        case StunAttribute::SourceAddress:
            return &m.sourceAddress;
        case StunAttribute::ChangedAddress:
            return &m.changedAddress;
        case StunAttribute::ReflectedFrom:
            return &m.reflectedFrom;
        default:
            return nullptr;
    }
}

// One attribute's value into the record; false refuses the whole message. `signedPart` is every byte of
// the message before this attribute.
bool ReadAttribute(StunMessage& m, std::uint16_t type, std::span<const std::uint8_t> value,
                   std::span<const std::uint8_t> signedPart, std::string_view integrityKey) {
    const auto attribute = static_cast<StunAttribute>(type);
    if (CVsInetAddress* slot = AddressSlot(m, attribute)) {
        const auto address = ReadAddress(value);
        if (!address) return false;
        *slot = *address;
        return true;
    }
    ByteReader in(value);
    switch (attribute) {
        case StunAttribute::ChangeRequest: {
            const auto flags = in.U32();
            if (!flags || *flags == 0) return false;
            m.changeIp = (*flags & kStunChangeIp) != 0;
            m.changePort = (*flags & kStunChangePort) != 0;
            return true;
        }
        case StunAttribute::UserName:
        case StunAttribute::Password: {
            if (value.empty()) return false;
            auto& slot = attribute == StunAttribute::UserName ? m.userName : m.password;
            slot.emplace(value.begin(), value.end());
            return true;
        }
        case StunAttribute::MessageIntegrity: {
            if (value.size() != kStunIntegritySize) return false;
            // Without a key nothing can vouch for the message.
            if (integrityKey.empty()) return false;
            m.hasIntegrity = true;
            std::copy(value.begin(), value.end(), m.integrity.begin());
            const Sha1Digest expected = Sign(signedPart, integrityKey);
            return std::equal(expected.begin(), expected.end(), m.integrity.begin());
        }
        case StunAttribute::ErrorCode: {
            if (!in.Take(2)) return false;
            const auto errorClass = in.U8();
            const auto number = in.U8();
            if (!errorClass || !number) return false;
            const std::uint32_t classValue = *errorClass & 0x07U;
            if (classValue > kMaxErrorClass || *number > kMaxErrorNumber) return false;
            m.errorCode = classValue * 100 + *number;
            auto phrase = *in.Take(in.Remaining());
            // The padding of the phrase is not part of it.
            while (!phrase.empty() && phrase.back() == 0) phrase = phrase.first(phrase.size() - 1);
            m.reason =
                CVsString(std::string_view(reinterpret_cast<const char*>(phrase.data()), phrase.size()));
            return true;
        }
        case StunAttribute::UnknownAttributes: {
            m.unknownAttributes.clear();
            std::optional<std::uint16_t> previous;
            while (const auto listed = in.U16()) {
                // An odd count is padded by repeating the last type.
                if (*listed != previous) m.unknownAttributes.push_back(*listed);
                previous = *listed;
            }
            return true;
        }
        default:
            return true;  // attributes we do not know are skipped
    }
}

class Writer {
  public:
    explicit Writer(std::size_t size) : bytes_(size) {}
    void U8(std::uint8_t v) { bytes_[position_++] = v; }
    void U16(std::uint32_t v) {
        U8(static_cast<std::uint8_t>(v >> 8));
        U8(static_cast<std::uint8_t>(v));
    }
    void U32(std::uint32_t v) {
        U16(v >> 16);
        U16(v & 0xFFFFU);
    }
    void Bytes(std::span<const std::uint8_t> b) {
        std::copy(b.begin(), b.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position_));
        position_ += b.size();
    }
    // Zero bytes up to the next multiple of 4; the buffer is zero-filled already.
    void PadTo4() { position_ = Padded(position_); }
    void Address(StunAttribute type, const CVsInetAddress& a) {
        if (a.IsEmpty()) return;
        U16(static_cast<std::uint16_t>(type));
        U16(kAddressValueSize);
        U8(0);
        U8(kFamilyIpv4);
        U16(a.GetPort());
        U32(a.GetAddress());
    }
    void Opaque(StunAttribute type, const std::optional<std::vector<std::uint8_t>>& value) {
        if (!value) return;
        U16(static_cast<std::uint16_t>(type));
        U16(static_cast<std::uint32_t>(Padded(value->size())));
        Bytes(*value);
        PadTo4();
    }
    [[nodiscard]] std::span<const std::uint8_t> Written() const { return {bytes_.data(), position_}; }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace

StunTransactionId NewStunTransactionId() {
    VsId128 id{};
    VsGenerateId128(id);
    StunTransactionId out{};
    std::copy(id.begin(), id.end(), out.begin());
    return out;
}

void StunMessage::Reset() {
    type = kNoStunType;
    transactionId = NewStunTransactionId();
    mappedAddress.Clear();
    responseAddress.Clear();
    changedAddress.Clear();
    sourceAddress.Clear();
    reflectedFrom.Clear();
    changeIp = false;
    changePort = false;
    userName.reset();
    password.reset();
    hasIntegrity = false;
    std::copy(kStunInitialIntegrity.begin(), kStunInitialIntegrity.end(), integrity.begin());
    errorCode = 0;
    reason = CVsString();
    unknownAttributes.clear();
}

bool StunMessage::IsErrorResponse() const {
    return IsType(StunMessageType::BindingErrorResponse) ||
           IsType(StunMessageType::SharedSecretErrorResponse);
}

bool StunMessage::IsValid() const {
    if (type == kNoStunType) return false;
    switch (static_cast<StunMessageType>(type)) {
        case StunMessageType::BindingRequest:
        case StunMessageType::SharedSecretRequest:
        case StunMessageType::SharedSecretResponse:
            return true;
        case StunMessageType::BindingResponse:
            // Servers with a single address send no CHANGED-ADDRESS; their answer still tells the mapping.
            return !mappedAddress.IsEmpty();
        case StunMessageType::BindingErrorResponse:
        case StunMessageType::SharedSecretErrorResponse:
            if (errorCode < 100 || errorCode > 699) return false;
            return errorCode != kUnknownAttributeCode || !unknownAttributes.empty();
    }
    return false;
}

std::size_t StunMessage::EncodedSize() const {
    std::size_t size = kStunHeaderSize;
    for (const CVsInetAddress* a :
         {&mappedAddress, &responseAddress, &changedAddress, &sourceAddress, &reflectedFrom})
        if (!a->IsEmpty()) size += kAddressAttributeSize;
    if (HasChangeRequest()) size += kChangeRequestAttributeSize;
    if (userName) size += kAttributeHeaderSize + Padded(userName->size());
    if (password) size += kAttributeHeaderSize + Padded(password->size());
    if (errorCode != 0) size += kAttributeHeaderSize + kErrorCodeLeadSize + Padded(reason.view().size());
    if (!unknownAttributes.empty()) size += kAttributeHeaderSize + Padded(2 * unknownAttributes.size());
    if (hasIntegrity) size += kAttributeHeaderSize + kStunIntegritySize;
    return size;
}

bool ParseStunMessage(StunMessage& message, std::span<const std::uint8_t> datagram, std::size_t* consumed,
                      std::string_view integrityKey) {
    if (consumed) *consumed = 0;
    message.Reset();
    const auto refuse = [&message] {
        message.Reset();
        return false;
    };
    ByteReader in(datagram);
    const auto type = in.U16();
    if (!type || !IsAcceptedType(*type)) return refuse();
    const auto length = in.U16();
    const auto id = in.Take(message.transactionId.size());
    if (!length || !id) return refuse();
    // A datagram cut short, or with bytes beyond its length, is not one whole message.
    if (in.Remaining() != *length) return refuse();
    message.type = *type;
    std::copy(id->begin(), id->end(), message.transactionId.begin());

    while (!in.AtEnd()) {
        const std::size_t start = in.Position();
        const auto attributeType = in.U16();
        const auto attributeLength = in.U16();
        if (!attributeType || !attributeLength) return refuse();
        const auto value = in.Take(*attributeLength);
        if (!value) return refuse();
        if (!ReadAttribute(message, *attributeType, *value, datagram.first(start), integrityKey))
            return refuse();
        // Values are padded to 4 bytes by servers that follow the later rules; the last may end unpadded.
        in.SkipUpTo(Padded(*attributeLength) - *attributeLength);
    }
    if (consumed) *consumed = datagram.size();
    return true;
}

std::optional<std::vector<std::uint8_t>> BuildStunMessage(const StunMessage& m,
                                                          std::string_view integrityKey) {
    if (!m.IsValid()) return std::nullopt;
    if (m.hasIntegrity && integrityKey.empty()) return std::nullopt;
    const std::size_t size = m.EncodedSize();
    if (size - kStunHeaderSize > 0xFFFF) return std::nullopt;
    Writer out(size);
    out.U16(m.type);
    out.U16(static_cast<std::uint32_t>(size - kStunHeaderSize));
    out.Bytes(m.transactionId);
    out.Address(StunAttribute::MappedAddress, m.mappedAddress);
    out.Address(StunAttribute::ResponseAddress, m.responseAddress);
    if (m.HasChangeRequest()) {
        out.U16(static_cast<std::uint16_t>(StunAttribute::ChangeRequest));
        out.U16(4);
        out.U32((m.changeIp ? kStunChangeIp : 0) | (m.changePort ? kStunChangePort : 0));
    }
    out.Address(StunAttribute::ChangedAddress, m.changedAddress);
    out.Address(StunAttribute::SourceAddress, m.sourceAddress);
    out.Opaque(StunAttribute::UserName, m.userName);
    out.Opaque(StunAttribute::Password, m.password);
    if (m.errorCode != 0) {
        const std::string_view phrase = m.reason.view();
        out.U16(static_cast<std::uint16_t>(StunAttribute::ErrorCode));
        out.U16(static_cast<std::uint32_t>(kErrorCodeLeadSize + Padded(phrase.size())));
        out.U16(0);
        out.U8(static_cast<std::uint8_t>(m.errorCode / 100));
        out.U8(static_cast<std::uint8_t>(m.errorCode % 100));
        out.Bytes({reinterpret_cast<const std::uint8_t*>(phrase.data()), phrase.size()});
        out.PadTo4();
    }
    if (!m.unknownAttributes.empty()) {
        out.U16(static_cast<std::uint16_t>(StunAttribute::UnknownAttributes));
        out.U16(static_cast<std::uint32_t>(Padded(2 * m.unknownAttributes.size())));
        for (const std::uint16_t t : m.unknownAttributes) out.U16(t);
        // An odd count repeats the last type to fill the value.
        if (m.unknownAttributes.size() % 2 != 0) out.U16(m.unknownAttributes.back());
    }
    out.Address(StunAttribute::ReflectedFrom, m.reflectedFrom);
    if (m.hasIntegrity) {
        const Sha1Digest digest = Sign(out.Written(), integrityKey);
        out.U16(static_cast<std::uint16_t>(StunAttribute::MessageIntegrity));
        out.U16(kStunIntegritySize);
        out.Bytes(digest);
    }
    return out.Take();
}

}  // namespace ringwell
