#include "nat/burrow/burrow_tunnel.h"

#include <algorithm>
#include <array>

#include "core/system/vs_random.h"
#include "net/hex_text.h"
#include "net/md5_digest.h"
#include "net/sealed_frame.h"
#include "net/sha1_digest.h"

namespace ringwell {
namespace {

constexpr std::string_view kUnsupportedChallengeText =
    "Burrow login failure: Client does not support an alternative algorithm than MD5 or SHA1 "
    "authentication\r\n\r\n";
constexpr std::string_view kUntrustedText =
    "Burrow login failure: Client cannot authenticate server as trusted\r\n\r\n";
constexpr std::string_view kUnsupportedLoginText =
    "Burrow login failure: Client did not issue an alternative algorithm than MD5 or SHA1\r\n\r\n";
constexpr std::string_view kLoginFailurePrefix = "Burrow login failure: ";
constexpr std::string_view kDisconnectFailurePrefix = "Burrow disconnect failure: ";
constexpr std::string_view kParagraphEnd = "\r\n\r\n";
constexpr std::string_view kVeilcryptNotSupported = "Veilcrypt not supported on this server";
constexpr std::string_view kFarewellReason = "BYE";
constexpr std::uint32_t kCodeNotReported = 101;
constexpr std::uint32_t kLoginFailureFirst = 100;
constexpr std::uint32_t kLoginFailureLast = 199;
constexpr std::uint32_t kLastPairedChannel = 0xFFFF;

std::span<const std::uint8_t> BytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::span<const std::uint8_t> BytesOf(const CVsBuffer& buffer) {
    return {reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size()};
}

CVsBuffer BufferOf(std::span<const std::uint8_t> bytes) {
    auto copy = CVsBuffer::CopyOf(std::as_bytes(bytes));
    return copy ? std::move(*copy) : CVsBuffer();
}

Guid NewIdentifier() {
    VsId128 id{};
    VsGenerateId128(id);
    Guid g;
    g.bytes = id;
    return g;
}

bool IsKnownAlgorithm(std::uint32_t algorithm) {
    return algorithm == static_cast<std::uint32_t>(BurrowAlgorithm::Md5) ||
           algorithm == static_cast<std::uint32_t>(BurrowAlgorithm::Sha1);
}

}  // namespace

CVsString MakeLoginNonce() {
    std::array<std::uint8_t, 64> seed{};
    VsId128 id{};
    VsGenerateId128(id);
    std::copy(id.begin(), id.end(), seed.begin());
    VsGenRandom(std::span(seed).subspan(16));
    CVsDigest128 md5;
    md5.Update(seed.data(), seed.size());
    md5.Final();
    return md5.ToHex();
}

std::vector<std::uint8_t> BurrowDigest(std::uint32_t algorithm, std::span<const std::uint8_t> first,
                                       std::string_view password) {
    std::vector<std::uint8_t> input(first.begin(), first.end());
    input.push_back(':');
    input.insert(input.end(), password.begin(), password.end());
    if (algorithm == static_cast<std::uint32_t>(BurrowAlgorithm::Md5)) {
        CVsDigest128 md5;
        md5.Update(input.data(), input.size());
        md5.Final();
        return {md5.Digest().begin(), md5.Digest().end()};
    }
    if (algorithm == static_cast<std::uint32_t>(BurrowAlgorithm::Sha1)) {
        CVsSha1 sha1;
        sha1.Update(input.data(), input.size());
        sha1.Final();
        return {sha1.Digest().begin(), sha1.Digest().end()};
    }
    return {};
}

CVsString BurrowDigestText(std::uint32_t algorithm, std::span<const std::uint8_t> first,
                           std::string_view password) {
    return VsHexText(BurrowDigest(algorithm, first, password));
}

BurrowTunnel::BurrowTunnel(BurrowTunnelServices services)
    : services_(std::move(services)),
      stream_if_(*services_.stream),
      events_(*services_.events),
      clock_(services_.clock ? *services_.clock : SystemTickClock()) {
    lastReceive_ = Now();
}

void BurrowTunnel::SetServers(const CVsString& host, AddressList servers) {
    host_ = host;
    servers_ = std::move(servers);
    serverIndex_ = 0;
}

bool BurrowTunnel::AcceptsUdpFrom(const CVsInetAddress& source) const {
    return LoggedIn() && serverUdpPort_ != 0 && source.GetAddress() == server_.GetAddress() &&
           source.GetPort() == serverUdpPort_;
}

// --- The connection ---

void BurrowTunnel::Drop() {
    ++generation_;
    state_ = BurrowState::Disconnected;
    if (stream_ != 0) stream_if_.Close(std::exchange(stream_, 0));
    events_.OnVeilcryptIdentity(CVsString());
    received_.clear();
}

void BurrowTunnel::Reconnect(std::uint32_t waitMs) {
    const bool hadStream = stream_ != 0;
    Drop();
    if (stopping_ || !wanted_) return;
    // A server that just lost us gets a moment before we knock again.
    const std::uint32_t wait = waitMs + (hadStream ? kAfterCloseMs : 0);
    if (wait == 0) {
        StartAttempt();
        return;
    }
    const std::uint64_t generation = generation_;
    services_.delay(wait, [this, generation] {
        if (generation == generation_) StartAttempt();
    });
}

void BurrowTunnel::StartAttempt() {
    if (stopping_ || !wanted_ || servers_.empty() || stream_ != 0) return;
    events_.OnBurrowState(1);
    serverIndex_ = (serverIndex_ + 1) % servers_.size();
    const CVsInetAddress& next = servers_[serverIndex_];
    if (next.IsEmpty()) return;
    lastReceive_ = Now();
    server_ = next;
    stream_ = stream_if_.Connect(next);
}

void BurrowTunnel::SendFarewell() {
    if (!LoggedIn()) return;
    CBurrowDisconnect bye;
    bye.status = CBurrowDisconnect::kOrderlyEnd;
    bye.reason = CVsString(kFarewellReason);
    Send(bye);
}

void BurrowTunnel::Stop() {
    SendFarewell();
    stopping_ = true;
    Drop();
}

void BurrowTunnel::Restart() {
    SendFarewell();
    Reconnect();
}

void BurrowTunnel::OnStreamConnected(std::uint32_t stream) {
    if (stream != stream_ || stopping_ || state_ != BurrowState::Disconnected) {
        stream_if_.Close(stream);
        return;
    }
    helloFlags_[0] = helloFlags_[1] = 0;
    veilcryptAvailable_ = false;
    state_ = BurrowState::HelloSent;
    serverUdpPort_ = 0;
    lastReceive_ = Now();
    lastTcpSend_ = lastUdpSend_ = 0;
    sequence_ = 1;
    upProbes_ = downProbes_ = 0;
    lastProbe_ = 0;
    udpUp_ = udpDown_ = false;
    upProbe_ = NewIdentifier();
    downProbe_ = NewIdentifier();
    receiver_.Reset();

    CBurrowVersion hello;
    hello.firstFlag = 1;
    hello.secondFlag = 0;
    hello.version = kBurrowProtocolVersion;
    if (!Send(hello)) return;

    const CVsString user = services_.userName ? services_.userName() : CVsString();
    const CVsString password = services_.password ? services_.password() : CVsString();
    if (!IsKnownAlgorithm(requestedAlgorithm_))
        requestedAlgorithm_ = static_cast<std::uint32_t>(BurrowAlgorithm::Md5);
    const bool credentials = !user.IsEmpty() && !password.IsEmpty();
    loginAlgorithm_ = credentials ? requestedAlgorithm_ : 0;
    const CVsString nonce = MakeLoginNonce();
    loginNonce_.assign(nonce.view().begin(), nonce.view().end());
    sendingKey_ = CVsString();
    receiver_.SetReceivingKey(CVsString());

    CBurrowLogin login;
    login.hasCredentials = credentials ? 1 : 0;
    login.userName = user;
    login.host = host_;
    login.resumeToken = resumeToken_;
    login.algorithm = loginAlgorithm_;
    login.nonce = BufferOf(loginNonce_);
    Send(login);
}

void BurrowTunnel::OnStreamData(std::uint32_t stream, std::vector<std::uint8_t> data) {
    if (stream != stream_ || state_ == BurrowState::Disconnected) {
        // Bytes of a connection we already left: it stays closed, and nothing else happens.
        if (stream != stream_) stream_if_.Close(stream);
        return;
    }
    lastReceive_ = Now();
    if (received_.size() + data.size() > kReceiveLimit) {
        Reconnect();
        return;
    }
    received_.insert(received_.end(), data.begin(), data.end());
    ProcessStream();
}

void BurrowTunnel::ProcessStream() {
    const std::uint64_t generation = generation_;
    std::size_t offset = 0;
    for (;;) {
        auto frame = receiver_.Receive(std::span(received_).subspan(offset), TunnelPath::Tcp);
        if (frame.verdict == ReceivedFrame::Verdict::Incomplete) break;
        if (frame.verdict == ReceivedFrame::Verdict::Refused) {
            Reconnect();
            return;
        }
        offset += frame.consumed;
        Handle(*frame.message, TunnelPath::Tcp);
        // The handler may have ended the connection: what is left belongs to nobody.
        if (generation != generation_) return;
    }
    received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void BurrowTunnel::OnStreamSendReady(std::uint32_t stream) {
    if (stream != stream_ || stream_ == 0) return;
    if (state_ != BurrowState::Disconnected) {
        lastTcpSend_ = Now();
        if (stream_if_.Send(stream, {})) return;
    }
    Reconnect();
}

void BurrowTunnel::OnStreamClosed(std::uint32_t stream) {
    // Our own closes come back too; only the loss of the current connection means anything.
    if (stream == 0 || stream != stream_) return;
    stream_ = 0;
    Reconnect(kClosedRetryMs);
}

void BurrowTunnel::OnUdpFrame(std::span<const std::uint8_t> datagram) {
    if (!LoggedIn()) return;
    auto frame = receiver_.Receive(datagram, TunnelPath::Udp);
    if (frame.verdict != ReceivedFrame::Verdict::Accepted) return;
    Handle(*frame.message, TunnelPath::Udp);
}

bool BurrowTunnel::Send(const IVsFrameMessage& message) {
    if (stopping_ || state_ == BurrowState::Disconnected || stream_ == 0) return false;
    const std::uint32_t cipher = 0;  // the client's own frames go plain
    ++sequence_;
    auto frame = VsFrameBuild(message, sequence_, cipher, sendingKey_.view());
    if (!frame) return false;
    if (message.TypeNumber() == CBurrowSendData::kTypeId && !stream_if_.CanQueue(stream_, frame->size()))
        return false;
    lastTcpSend_ = Now();
    if (!stream_if_.Send(stream_, *frame)) {
        Reconnect();
        return false;
    }
    return true;
}

void BurrowTunnel::SendUdp(const IVsFrameMessage& message) {
    // Without the port the server gave at login there is nowhere to send to.
    if (stopping_ || serverUdpPort_ == 0 || !services_.sendUdp) return;
    ++sequence_;
    auto frame = VsFrameBuild(message, sequence_, 0, sendingKey_.view());
    if (!frame || frame->empty()) return;
    services_.sendUdp(CVsInetAddress(server_.GetAddress(), serverUdpPort_), std::move(*frame));
    lastUdpSend_ = Now();
}

void BurrowTunnel::OnTick() {
    if (stopping_) return;
    const std::uint64_t now = Now();
    if (state_ != BurrowState::Disconnected && now - lastReceive_ > kSilenceLimitMs) {
        Reconnect();
        return;
    }
    if (!LoggedIn()) return;
    if (serverUdpPort_ != 0) {
        RunProbes(now);
        const std::uint64_t udpGap = std::max<std::uint64_t>(bindingLifetime_ / 3, kKeepAliveMs);
        if (now - lastUdpSend_ > udpGap) SendUdp(CBurrowKeepAlive());
    }
    if (lastTcpSend_ == 0 || now - lastTcpSend_ >= kKeepAliveMs) Send(CBurrowKeepAlive());
}

void BurrowTunnel::RunProbes(std::uint64_t now) {
    if (now - lastProbe_ <= kProbeGapMs) return;
    if (!udpUp_) {
        if (upProbes_ >= kProbeLimit) return;
        CBurrowUdpProbe probe;
        probe.probe = upProbe_;
        SendUdp(probe);
        ++upProbes_;
        lastProbe_ = now;
    } else if (!udpDown_) {
        if (downProbes_ >= kProbeLimit) return;
        CBurrowTcpProbe probe;
        probe.probe = downProbe_;
        Send(probe);
        ++downProbes_;
        lastProbe_ = now;
    }
}

// --- Messages from the server ---

void BurrowTunnel::Handle(BurrowServerMessage& message, TunnelPath path) {
    std::visit(
        [&](auto& m) {
            using M = std::remove_cvref_t<decltype(m)>;
            if constexpr (std::is_same_v<M, CBurrowVersion>)
                OnHelloReply(m);
            else if constexpr (std::is_same_v<M, CBurrowAuthChallenge>)
                OnChallenge(m);
            else if constexpr (std::is_same_v<M, CBurrowAuthProof>)
                OnServerProof(m);
            else if constexpr (std::is_same_v<M, CBurrowLoginAccepted>)
                OnLoginAccepted(m);
            else if constexpr (std::is_same_v<M, CBurrowDisconnect>)
                OnDisconnect(m);
            else if constexpr (std::is_same_v<M, CBurrowChannelAnswer>)
                OnChannelOpened(m);
            else if constexpr (std::is_same_v<M, CBurrowChannelData>)
                OnChannelData(m);
            else if constexpr (std::is_same_v<M, CBurrowUdpProbeSeen>)
                OnUdpProbeSeen(m);
            else if constexpr (std::is_same_v<M, CBurrowDownstreamEcho>) {
                if (path == TunnelPath::Udp) OnServerUdpProbe(m);
            } else if constexpr (std::is_same_v<M, CBurrowServerFlags>)
                OnVeilcryptAvailable(m);
            else if constexpr (std::is_same_v<M, CBurrowVeilcryptDelivery>)
                OnVeilcryptMessage(m);
            // A keep-alive only proves that the server is there.
        },
        message);
}

void BurrowTunnel::ShowText(std::string_view text) { events_.AppendDiagnosticText(CVsString(text)); }

void BurrowTunnel::LoginFailed(std::string_view text) {
    ShowText(text);
    Reconnect();
}

void BurrowTunnel::OnHelloReply(const CBurrowVersion& m) {
    if (state_ != BurrowState::HelloSent) {
        Reconnect();
        return;
    }
    helloFlags_[0] = m.firstFlag;
    helloFlags_[1] = m.secondFlag;
    state_ = BurrowState::HelloAnswered;
}

void BurrowTunnel::OnChallenge(const CBurrowAuthChallenge& m) {
    if (state_ != BurrowState::HelloAnswered) {
        Reconnect();
        return;
    }
    // Both proofs are the same hash: a server that hands us our own nonce would get back the very proof
    // it owes us, and pass for a server that knows the password.
    const auto challenge = BytesOf(m.nonce);
    if (!challenge.empty() &&
        std::equal(challenge.begin(), challenge.end(), loginNonce_.begin(), loginNonce_.end())) {
        LoginFailed(kUntrustedText);
        return;
    }
    state_ = BurrowState::ChallengeAnswered;
    const CVsString clientNonce = MakeLoginNonce();
    const CVsString password = services_.password ? services_.password() : CVsString();
    CBurrowAuthProof answer;
    if (m.algorithm == static_cast<std::uint32_t>(BurrowAlgorithm::None)) {
        sendingKey_ = CVsString();
        Send(answer);
        return;
    }
    if (!IsKnownAlgorithm(m.algorithm)) {
        LoginFailed(kUnsupportedChallengeText);
        return;
    }
    if (challenge.empty()) {
        Reconnect();
        return;
    }
    answer.digest = BufferOf(BurrowDigest(m.algorithm, challenge, password.view()));
    answer.text = clientNonce;
    if (!Send(answer)) return;
    sendingKey_ = BurrowDigestText(m.algorithm, BytesOf(clientNonce.view()), password.view());
}

void BurrowTunnel::OnServerProof(const CBurrowAuthProof& m) {
    if (state_ != BurrowState::ChallengeAnswered) {
        LoginFailed(kUntrustedText);
        return;
    }
    state_ = BurrowState::ServerVerified;
    if (loginAlgorithm_ != static_cast<std::uint32_t>(BurrowAlgorithm::None)) {
        if (!IsKnownAlgorithm(loginAlgorithm_)) {
            LoginFailed(kUnsupportedLoginText);
            return;
        }
        const CVsString password = services_.password ? services_.password() : CVsString();
        const auto expected = BurrowDigest(loginAlgorithm_, loginNonce_, password.view());
        const auto proof = BytesOf(m.digest);
        if (loginNonce_.empty() ||
            !std::equal(proof.begin(), proof.end(), expected.begin(), expected.end())) {
            LoginFailed(kUntrustedText);
            return;
        }
        receiver_.SetReceivingKey(CVsString());
        if (!m.text.IsEmpty())
            receiver_.SetReceivingKey(
                BurrowDigestText(loginAlgorithm_, BytesOf(m.text.view()), password.view()));
    }
    Send(CBurrowProofAccepted());
}

void BurrowTunnel::OnLoginAccepted(const CBurrowLoginAccepted& m) {
    if (state_ != BurrowState::ServerVerified) {
        Reconnect();
        return;
    }
    state_ = BurrowState::LoggedIn;
    serverUdpPort_ = m.udpPort;
    resumeToken_ = m.resumeToken;
    if (m.freshSession != 0) {
        sipChannel_ = 0;
        channels_.clear();
    }
    events_.OnBurrowLoggedIn(m.loginValue, m.freshSession != 0);
}

void BurrowTunnel::OnDisconnect(const CBurrowDisconnect& m) {
    if (state_ == BurrowState::Disconnected) {
        Reconnect();
        return;
    }
    const std::uint32_t code = m.status & ~CBurrowDisconnect::kBackOffBit;
    if (code >= kLoginFailureFirst && code <= kLoginFailureLast && code != kCodeNotReported)
        ShowText(std::string(kLoginFailurePrefix) + m.reason.str() + std::string(kParagraphEnd));
    else if (code < kLoginFailureFirst || code > CBurrowDisconnect::kOrderlyEnd)
        ShowText(std::string(kDisconnectFailurePrefix) + m.reason.str() + std::string(kParagraphEnd));
    Reconnect((m.status & CBurrowDisconnect::kBackOffBit) != 0 ? kBackOffMs : 0);
}

void BurrowTunnel::OnChannelOpened(const CBurrowChannelAnswer& m) {
    if (!LoggedIn()) {
        Reconnect();
        return;
    }
    if (m.kind == kSipChannelKind) {
        if (m.channel == 0) {
            services_.delay(kRefusedChannelMs, [this] { events_.OnSipChannelOpened(0); });
            return;
        }
        sipChannel_ = m.channel;
        events_.OnSipChannelOpened(m.channel);
        events_.OnBurrowState(2);
        return;
    }
    if (!IsRtpChannelKind(m.kind)) return;
    const std::uint32_t stream = m.kind.Data1();
    if (m.channel == 0) {
        services_.delay(kRefusedChannelMs, [this, stream] { events_.OnRtpChannelOpened(LineId(stream), 0); });
        return;
    }
    channels_[m.channel] = stream;
    if (m.channel < kLastPairedChannel) channels_[static_cast<std::uint16_t>(m.channel + 1)] = stream;
    events_.OnRtpChannelOpened(LineId(stream), m.channel);
}

void BurrowTunnel::OnChannelData(CBurrowChannelData& m) {
    if (!LoggedIn()) {
        Reconnect();
        return;
    }
    const Ipv4Address address{m.address};
    if (m.channel != 0 && m.channel == sipChannel_) {
        events_.OnSipChannelData(address, m.port, std::move(m.datagram));
        return;
    }
    if (const auto it = channels_.find(m.channel); it != channels_.end())
        events_.OnRtpChannelData(m.channel, LineId(it->second), address, m.port, std::move(m.datagram));
}

void BurrowTunnel::OnUdpProbeSeen(const CBurrowUdpProbeSeen& m) {
    if (!LoggedIn() || m.probe != upProbe_) return;
    udpUp_ = true;
    CBurrowUdpProbeSeenReply reply;
    reply.first = m.first;
    reply.second = m.second;
    Send(reply);
}

void BurrowTunnel::OnServerUdpProbe(const CBurrowDownstreamEcho& m) {
    if (!LoggedIn() || m.probe != downProbe_) return;
    udpDown_ = true;
    Send(CBurrowDownstreamEchoReply());
}

void BurrowTunnel::OnVeilcryptAvailable(const CBurrowServerFlags& m) {
    if (LoggedIn() || (m.flags & CBurrowServerFlags::kOffersVeilcrypt) == 0) return;
    veilcryptAvailable_ = true;
}

void BurrowTunnel::OnVeilcryptMessage(const CBurrowVeilcryptDelivery& m) {
    if (!LoggedIn()) return;
    events_.OnVeilcryptMessage(m.text, m.id, m.value, m.secondText, m.thirdText);
}

// --- The managers' requests ---

void BurrowTunnel::OpenSipChannel() {
    if (stopping_) return;
    if (!LoggedIn()) {
        // Answered after a pause, so that a caller that asks again at once does not spin.
        services_.delay(kRefusedChannelMs, [this] {
            if (!stopping_) events_.OnSipChannelOpened(0);
        });
        return;
    }
    Send(CBurrowOpenSipChannel());
}

void BurrowTunnel::OpenRtpChannel(LineId line) {
    if (stopping_) return;
    if (!LoggedIn()) {
        services_.delay(kRefusedChannelMs, [this, line] {
            if (!stopping_) events_.OnRtpChannelOpened(line, 0);
        });
        return;
    }
    CBurrowOpenRtpChannel open;
    open.kind = RtpChannelKindFor(line.value());
    Send(open);
}

void BurrowTunnel::CloseChannel(std::uint16_t channel) {
    if (stopping_ || !LoggedIn() || channel == 0) return;
    if (channel == sipChannel_) {
        sipChannel_ = 0;
    } else {
        const bool first = channels_.erase(channel) != 0;
        const bool second =
            channel < kLastPairedChannel && channels_.erase(static_cast<std::uint16_t>(channel + 1)) != 0;
        if (!first || !second) return;
    }
    CBurrowCloseChannel close;
    close.channel = channel;
    Send(close);
}

void BurrowTunnel::SendChannelData(std::uint16_t channel, Ipv4Address address, std::uint16_t port,
                                   CVsBuffer datagram) {
    if (stopping_ || !LoggedIn() || channel == 0) return;
    if (channel != sipChannel_ && !channels_.contains(channel)) return;
    CBurrowSendData data;
    data.channel = channel;
    data.address = address.value;
    data.port = port;
    data.datagram = std::move(datagram);
    if (udpUp_)
        SendUdp(data);
    else
        Send(data);
}

void BurrowTunnel::SendVeilcryptMessage(const CVsString& text, const Guid& id) {
    // The encryption service is not offered through this client: every request is answered here.
    events_.OnVeilcryptMessage(text, id, 1, CVsString(kVeilcryptNotSupported), CVsString());
}

}  // namespace ringwell
