#include "net/inet_address.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <string>

#include "core/text/ascii.h"
#include "net/name_resolution.h"

namespace ringwell {

namespace {

bool InRange(std::uint32_t a, std::uint32_t low, std::uint32_t high) { return a >= low && a <= high; }

void AppendLittle(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t ReadLittle(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

}  // namespace

HostPortText SplitHostPort(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return {text, {}};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (!IsDigitAscii(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<std::uint32_t> ParseDottedAddress(std::string_view text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    const std::string copy(text);
    in_addr parsed{};
    // inet_aton reads the same forms as inet_addr, and also 255.255.255.255.
    if (inet_aton(copy.c_str(), &parsed) == 0) return std::nullopt;
    return ntohl(parsed.s_addr);
}

CVsInetAddress::CVsInetAddress(std::uint32_t address, std::uint16_t port) {
    Clear();
    SetAddress(address, port);
}

CVsInetAddress::CVsInetAddress(std::string_view text, std::uint16_t defaultPort) {
    Clear();
    Resolve(text, defaultPort);
}

void CVsInetAddress::Clear() {
    socketAddress_ = sockaddr_in{};
    socketAddress_.sin_family = AF_INET;
    hostName_.Release();
}

void CVsInetAddress::SetAddress(std::uint32_t address, std::uint16_t port) {
    socketAddress_.sin_addr.s_addr = htonl(address);
    if (port != 0) SetPort(port);
}

bool CVsInetAddress::IsLinkLocal() const {
    return !IsEmpty() && !IsLoopback() && InRange(GetAddress(), 0xA9FE0000U, 0xA9FEFFFFU);
}

bool CVsInetAddress::IsPrivate() const {
    if (IsEmpty() || IsLoopback()) return false;
    const std::uint32_t a = GetAddress();
    return InRange(a, 0x0A000000U, 0x0AFFFFFFU) || InRange(a, 0xAC100000U, 0xAC1FFFFFU) ||
           InRange(a, 0xC0A80000U, 0xC0A8FFFFU) || InRange(a, 0x5A000000U, 0x5A00FFFFU);
}

int CVsInetAddress::GetClass() const {
    const std::uint32_t first = GetAddress() >> 24;
    if (first < 128) return 0;
    if (first < 192) return 1;
    if (first < 224) return 2;
    if (first < 248) return 3;
    return GetAddress() == 0xFFFFFFFFU ? 4 : 5;
}

CVsString CVsInetAddress::ToNumericString(bool withPort) const {
    const std::uint32_t a = GetAddress();
    CVsString text;
    text.Format("%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFFU, (a >> 8) & 0xFFU, a & 0xFFU);
    if (withPort && GetPort() != 0) text += ":" + std::to_string(GetPort());
    return text;
}

CVsString CVsInetAddress::ToString(bool withPort) const {
    if (hostName_.IsEmpty()) return ToNumericString(withPort);
    CVsString text = hostName_;
    if (withPort && GetPort() != 0) text += ":" + std::to_string(GetPort());
    return text;
}

void CVsInetAddress::SetFromText(std::string_view text, std::uint16_t defaultPort) {
    const HostPortText parts = SplitHostPort(text);
    hostName_ = CVsString(parts.host);
    if (!parts.portText.empty()) {
        if (const auto port = ParsePort(parts.portText)) SetPort(*port);
    } else if (defaultPort != 0) {
        SetPort(defaultPort);
    }
}

bool CVsInetAddress::Resolve(std::string_view text, std::uint16_t defaultPort) {
    Clear();
    const HostPortText parts = SplitHostPort(text);
    const std::string host(parts.host);
    hostName_ = CVsString(host);
    AddressList list;
    VsResolveHost(host, list, defaultPort, true);
    if (list.empty()) return false;
    CopyFrom(list.front());
    if (defaultPort != 0) SetPort(defaultPort);
    if (const auto port = ParsePort(parts.portText); port && *port != 0) SetPort(*port);
    return true;
}

bool CVsInetAddress::ResolveHostName(std::uint16_t port) {
    AddressList list;
    VsResolveHost(ToString(false).view(), list, port != 0 ? port : GetPort(), true);
    if (list.empty()) return false;
    CopyFrom(list.front());
    return true;
}

std::vector<std::uint8_t> CVsInetAddress::Save() const {
    std::vector<std::uint8_t> out;
    AppendLittle(out, GetAddress(), 4);
    AppendLittle(out, GetPort(), 2);
    const CVsString text = ToString(false);
    AppendLittle(out, static_cast<std::uint64_t>(text.GetLength()), 4);
    out.insert(out.end(), text.view().begin(), text.view().end());
    return out;
}

bool CVsInetAddress::Load(std::span<const std::uint8_t> bytes) {
    Clear();
    if (bytes.size() < 10) return false;
    const std::uint32_t address = ReadLittle(bytes, 0, 4);
    const auto port = static_cast<std::uint16_t>(ReadLittle(bytes, 4, 2));
    const std::uint32_t length = ReadLittle(bytes, 6, 4);
    if (length > bytes.size() - 10) return false;
    SetAddress(address, port);
    const std::string text(reinterpret_cast<const char*>(bytes.data() + 10), length);
    SetFromText(text, 0);
    return true;
}

bool CVsInetAddress::Save(CVsStream& stream) const {
    const std::vector<std::uint8_t> bytes = Save();
    return stream.WriteAll(std::as_bytes(std::span(bytes)));
}

bool CVsInetAddress::Load(CVsStream& stream) {
    Clear();
    std::array<std::uint8_t, 6> fixed{};
    if (!stream.ReadExact(std::as_writable_bytes(std::span(fixed)))) return false;
    CVsString text;
    if (!stream.ReadString(text)) return false;
    SetAddress(ReadLittle(fixed, 0, 4), static_cast<std::uint16_t>(ReadLittle(fixed, 4, 2)));
    SetFromText(text.view(), 0);
    return true;
}

}  // namespace ringwell
