// The SIP manager's one UDP socket: listening and listening again, writing messages with their log lines,
// and turning received datagrams into messages. Tunnelled firewall types send through the tunnel instead.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/inet_address.h"
#include "sip/manager/sip_peers.h"
#include "sip/manager/sip_wire.h"
#include "sip/message/sip_message.h"

namespace ringwell {

class SipTransport {
  public:
    // Eight lost listens in a row move to the next port.
    static constexpr std::uint32_t kAttemptsPerPort = 8;
    // A listen that keeps failing is tried again at this pace, not in a tight loop.
    static constexpr std::uint64_t kRetryPaceMs = 1000;

    SipTransport(ISipWire& wire, ISipPeers& peers, std::function<std::uint64_t()> clock)
        : wire_(wire), peers_(peers), clock_(std::move(clock)) {}

    void Listen(const CVsInetAddress& local);
    void OnListening(std::uint32_t id);
    void OnClosed(std::uint32_t id);
    // The text of a datagram for the listening socket, after it was logged; nothing for other sockets,
    // which are closed, or while tunnelled.
    std::optional<std::string_view> OnPacket(std::uint32_t id, const CVsInetAddress& source,
                                             std::span<const std::uint8_t> data);
    // Posts a listen that a lost socket is due for.
    void Poll(std::uint64_t now);
    // Closes the socket to listen on a new address.
    void MoveTo(const CVsInetAddress& local);

    // Writes, logs and sends the message; its text as sent, empty when it could not be written.
    std::string SendSipMessage(const CVsInetAddress& destination, CSipMessage& message, bool compact);
    // Logs and sends a message's text as it was written before: a kept answer, repeated.
    void SendText(const CVsInetAddress& destination, std::string_view text);
    void SendDatagram(const CVsInetAddress& destination, std::vector<std::uint8_t> data);
    void LogReceived(const CVsInetAddress& source, std::string_view text);

    void SetStopping(bool on) { stopping_ = on; }
    void SetClosing(bool on) { closing_ = on; }
    void SetFirewallType(std::uint32_t type) { firewallType_ = type; }
    void SetTunnelServer(const CVsInetAddress& server) { tunnelServer_ = server; }

    [[nodiscard]] bool IsListening() const { return listening_; }
    [[nodiscard]] std::uint32_t ConnectionId() const { return connectionId_; }
    [[nodiscard]] const CVsInetAddress& LocalAddress() const { return local_; }
    [[nodiscard]] std::uint32_t Attempts() const { return attempts_; }

  private:
    [[nodiscard]] bool Tunnelled() const { return firewallType_ == 8 || firewallType_ == 9; }
    void PostListen();

    ISipWire& wire_;
    ISipPeers& peers_;
    std::function<std::uint64_t()> clock_;
    CVsInetAddress local_;
    CVsInetAddress tunnelServer_;
    std::uint32_t connectionId_ = 0;
    std::uint32_t attempts_ = 0;
    bool listening_ = false;
    bool stopping_ = false;
    bool closing_ = false;
    std::uint32_t firewallType_ = 14;
    std::optional<std::uint64_t> retryAt_;
};

}  // namespace ringwell
