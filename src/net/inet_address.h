// The phone's IPv4 endpoint: an address, a port and the host name it was made from, laid out so that the
// socket calls take it as their socket address.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/system/vs_stream.h"
#include "core/text/vs_string.h"

namespace ringwell {

class CVsInetAddress {
  public:
    CVsInetAddress() { Clear(); }
    // Address in host byte order.
    CVsInetAddress(std::uint32_t address, std::uint16_t port);
    // Resolves host[:port] text; a failed resolution leaves the object cleared except for the host name.
    CVsInetAddress(std::string_view text, std::uint16_t defaultPort);

    void Clear();
    void CopyFrom(const CVsInetAddress& other) { *this = other; }

    // Host byte order. SetAddress sets the port too, but only when it is not 0.
    [[nodiscard]] std::uint32_t GetAddress() const { return ntohl(socketAddress_.sin_addr.s_addr); }
    void SetAddress(std::uint32_t address, std::uint16_t port = 0);
    [[nodiscard]] std::uint16_t GetPort() const { return ntohs(socketAddress_.sin_port); }
    void SetPort(std::uint16_t port) { socketAddress_.sin_port = htons(port); }
    [[nodiscard]] const CVsString& GetHostName() const { return hostName_; }
    void SetHostName(std::string_view name) { hostName_ = CVsString(name); }

    [[nodiscard]] bool IsEmpty() const { return GetAddress() == 0; }
    [[nodiscard]] bool IsAny() const { return GetAddress() == 0 && GetPort() == 0; }
    // Any first octet whose low seven bits are set counts, so 255.x.x.x too.
    [[nodiscard]] bool IsLoopback() const { return (GetAddress() & 0x7F000000U) == 0x7F000000U; }
    [[nodiscard]] bool IsLinkLocal() const;
    [[nodiscard]] bool IsPrivate() const;
    [[nodiscard]] bool IsPublic() const {
        return !IsEmpty() && !IsLoopback() && !IsLinkLocal() && !IsPrivate();
    }
    // Address and port; host names are not compared.
    [[nodiscard]] bool Equals(const CVsInetAddress& other) const {
        return GetAddress() == other.GetAddress() && GetPort() == other.GetPort();
    }
    [[nodiscard]] int GetClass() const;

    // The host name when there is one, else the dotted address; ":port" when asked and the port is not 0.
    [[nodiscard]] CVsString ToString(bool withPort = true) const;
    [[nodiscard]] CVsString ToNumericString(bool withPort = true) const;

    // Sets host name and port from host[:port] text without resolving and without touching the address.
    void SetFromText(std::string_view text, std::uint16_t defaultPort);
    // True when the host part resolved; the object becomes the first address found.
    bool Resolve(std::string_view text, std::uint16_t defaultPort);
    bool ResolveHostName(std::uint16_t port = 0);
    bool Refresh() { return Resolve(hostName_.view(), GetPort()); }

    // Address (little-endian host-order value), port (little-endian), then the text as a 4-byte length and
    // its characters.
    [[nodiscard]] std::vector<std::uint8_t> Save() const;
    bool Load(std::span<const std::uint8_t> bytes);
    bool Save(CVsStream& stream) const;
    bool Load(CVsStream& stream);

    [[nodiscard]] const sockaddr* SocketAddress() const {
        return reinterpret_cast<const sockaddr*>(&socketAddress_);
    }
    sockaddr* SocketAddress() { return reinterpret_cast<sockaddr*>(&socketAddress_); }
    static constexpr socklen_t kSocketAddressLength = sizeof(sockaddr_in);
    // After a call that filled the socket address from outside: keep the family right.
    void FixFamily() { socketAddress_.sin_family = AF_INET; }

  private:
    sockaddr_in socketAddress_{};
    CVsString hostName_;
};

using AddressList = std::vector<CVsInetAddress>;

// Splits host[:port] at its last colon. The port is parsed as a decimal number of at most 65535.
struct HostPortText {
    std::string_view host;
    std::string_view portText;
};
HostPortText SplitHostPort(std::string_view text);
std::optional<std::uint16_t> ParsePort(std::string_view text);
// Dotted-decimal IPv4 text in host byte order, as inet_addr reads it; nothing for other text.
std::optional<std::uint32_t> ParseDottedAddress(std::string_view text);

}  // namespace ringwell
