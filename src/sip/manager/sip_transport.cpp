#include "sip/manager/sip_transport.h"

#include <string>

namespace ringwell {
namespace {

CVsString Text(std::string_view a, const CVsString& b, std::string_view c) {
    std::string out(a);
    out += b.view();
    out += c;
    return CVsString(out);
}

// A message as the diagnostics show it, in one text so that no other thread's line comes between its
// parts: "SEND TIME: ...", "SEND >> address", then the message.
CVsString TraceBlock(std::string_view heading, std::uint64_t time, const CVsInetAddress& peer,
                     std::string_view text) {
    const bool sent = heading == "SEND";
    std::string out = "\r\n";
    out.append(heading).append(" TIME: ").append(CVsString::FromUInt(time & 0xFFFFFFFFULL).view());
    out.append("\r\n").append(heading).append(sent ? " >> " : " << ").append(peer.ToNumericString().view());
    out.append("\r\n").append(text);
    return CVsString(out);
}

}  // namespace

void SipTransport::Listen(const CVsInetAddress& local) {
    local_ = local;
    connectionId_ = wire_.NewConnectionId();
    PostListen();
}

void SipTransport::PostListen() {
    CVsInetAddress any = local_;
    any.SetAddress(0);
    any.SetPort(local_.GetPort());
    wire_.ListenPackets(connectionId_, any);
}

void SipTransport::OnListening(std::uint32_t id) {
    if (stopping_) return;
    if (id != connectionId_) {
        wire_.Close(id, 2000);
        return;
    }
    listening_ = true;
    attempts_ = 0;
    retryAt_.reset();
    peers_.UiDiagnostic(Text("Established SIP protocol listen on: ", local_.ToNumericString(), "\r\n\r\n"));
}

void SipTransport::OnClosed(std::uint32_t id) {
    if (stopping_ || closing_ || id != connectionId_) return;
    ++attempts_;
    if (attempts_ > kAttemptsPerPort - 1) {
        local_.SetPort(static_cast<std::uint16_t>(local_.GetPort() + 1));
        attempts_ = 0;
    }
    listening_ = false;
    peers_.UiDiagnostic(Text("Attempting SIP protocol listen on: ", local_.ToNumericString(), "\r\n\r\n"));
    connectionId_ = wire_.NewConnectionId();
    // The first try after a loss (an address change closes the socket on purpose) goes at once; a socket
    // that keeps failing is paced.
    if (attempts_ <= 1) {
        PostListen();
    } else {
        retryAt_ = clock_() + kRetryPaceMs;
    }
}

void SipTransport::Poll(std::uint64_t now) {
    if (!retryAt_ || stopping_ || closing_ || *retryAt_ > now) return;
    retryAt_.reset();
    PostListen();
}

void SipTransport::MoveTo(const CVsInetAddress& local) {
    listening_ = false;
    local_ = local;
    attempts_ = 0;
    wire_.Close(connectionId_, 0);
}

std::optional<std::string_view> SipTransport::OnPacket(std::uint32_t id, const CVsInetAddress& source,
                                                       std::span<const std::uint8_t> data) {
    if (stopping_ || data.empty()) return std::nullopt;
    if (id != connectionId_) {
        if (!closing_) wire_.Close(id, 2000);
        return std::nullopt;
    }
    if (Tunnelled()) return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    text = text.substr(0, text.find('\0'));
    LogReceived(source, text);
    return text;
}

void SipTransport::LogReceived(const CVsInetAddress& source, std::string_view text) {
    peers_.UiDiagnostic(TraceBlock("RECEIVE", clock_(), source, text));
}

std::string SipTransport::SendSipMessage(const CVsInetAddress& destination, CSipMessage& message,
                                         bool compact) {
    if (compact) message.useCompactHeaders = true;
    std::string text = message.SerializeMessage();
    SendText(destination, text);
    return text;
}

void SipTransport::SendText(const CVsInetAddress& destination, std::string_view text) {
    peers_.UiDiagnostic(TraceBlock("SEND", clock_(), destination, text));
    if (text.empty()) return;
    SendDatagram(destination, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void SipTransport::SendDatagram(const CVsInetAddress& destination, std::vector<std::uint8_t> data) {
    if (data.empty() || connectionId_ == 0 || destination.IsEmpty()) return;
    CVsInetAddress to = destination;
    if (to.GetPort() == 0) to.SetPort(5060);
    if (Tunnelled()) {
        peers_.TunnelSend(tunnelServer_.GetPort(), to.GetAddress(), to.GetPort(), std::move(data));
        return;
    }
    wire_.WriteTo(connectionId_, to, std::move(data));
}

}  // namespace ringwell
