// The client side of the Burrow tunnel: one TCP connection to a server of the service, its login, the
// channels through which the SIP and RTP managers' datagrams travel, the UDP path to the same server, and
// the keep-alives. Every wait is a delay handed to the owner's timer: nothing here sleeps.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "components/line_id.h"
#include "core/memory/vs_buffer.h"
#include "core/text/guid.h"
#include "core/text/vs_string.h"
#include "core/time/tick.h"
#include "nat/burrow/burrow_frame_receiver.h"
#include "nat/burrow/nat_manager_events.h"
#include "nat/burrow/tunnel_stream.h"
#include "net/inet_address.h"
#include "net/name_resolution.h"

namespace ringwell {

enum class BurrowState : std::uint32_t {
    Disconnected = 0,
    HelloSent = 1,
    HelloAnswered = 2,
    ChallengeAnswered = 3,
    ServerVerified = 4,
    LoggedIn = 5,
};

enum class BurrowAlgorithm : std::uint32_t { None = 0, Md5 = 1, Sha1 = 6 };

struct BurrowTunnelServices {
    ITunnelStream* stream = nullptr;
    INatManagerEvents* events = nullptr;
    const TickClock* clock = nullptr;
    // Sends a frame on the UDP path, from the manager's first socket.
    std::function<void(const CVsInetAddress& destination, std::vector<std::uint8_t> frame)> sendUdp;
    // Runs the work once, after the delay, on the manager's thread.
    std::function<void(std::uint32_t milliseconds, std::function<void()> work)> delay;
    // The account of the service, read at each login.
    std::function<CVsString()> userName;
    std::function<CVsString()> password;
};

class BurrowTunnel : public ITunnelStreamEvents {
  public:
    static constexpr std::uint64_t kSilenceLimitMs = 45000;
    static constexpr std::uint64_t kKeepAliveMs = 30000;
    static constexpr std::uint64_t kProbeGapMs = 1500;
    static constexpr std::uint32_t kProbeLimit = 10;
    static constexpr std::uint32_t kClosedRetryMs = 2000;
    static constexpr std::uint32_t kAfterCloseMs = 500;
    static constexpr std::uint32_t kBackOffMs = 5000;
    static constexpr std::uint32_t kRefusedChannelMs = 200;
    static constexpr std::size_t kReceiveLimit = 122400;

    explicit BurrowTunnel(BurrowTunnelServices services);

    // The service's host and its servers; the next attempt uses them.
    void SetServers(const CVsString& host, AddressList servers);
    [[nodiscard]] const AddressList& GetServers() const { return servers_; }
    // Whether the decided firewall type carries calls through the tunnel: only then does it connect.
    void SetWanted(bool wanted) { wanted_ = wanted; }
    void SetRequestedAlgorithm(std::uint32_t algorithm) { requestedAlgorithm_ = algorithm; }
    void SetBindingLifetime(std::uint32_t milliseconds) { bindingLifetime_ = milliseconds; }

    // Drops the connection and, unless stopping or not wanted, connects to the next server, at once or
    // after the wait.
    void Reconnect(std::uint32_t waitMs = 0);
    // Says goodbye when logged in, then drops the connection for good.
    void Stop();
    // Says goodbye when logged in, then reconnects: the decided firewall type changed.
    void Restart();
    // The manager's periodic tick.
    void OnTick();
    // A datagram from the server's address and UDP port.
    void OnUdpFrame(std::span<const std::uint8_t> datagram);
    [[nodiscard]] bool AcceptsUdpFrom(const CVsInetAddress& source) const;

    // The SIP and RTP managers' requests.
    void OpenSipChannel();
    void OpenRtpChannel(LineId line);
    void CloseChannel(std::uint16_t channel);
    void SendChannelData(std::uint16_t channel, Ipv4Address address, std::uint16_t port, CVsBuffer datagram);
    void SendVeilcryptMessage(const CVsString& text, const Guid& id);

    // ITunnelStreamEvents.
    void OnStreamConnected(std::uint32_t stream) override;
    void OnStreamData(std::uint32_t stream, std::vector<std::uint8_t> data) override;
    void OnStreamSendReady(std::uint32_t stream) override;
    void OnStreamClosed(std::uint32_t stream) override;

    [[nodiscard]] BurrowState GetState() const { return state_; }
    [[nodiscard]] std::uint32_t GetStream() const { return stream_; }
    [[nodiscard]] std::uint16_t GetSipChannel() const { return sipChannel_; }
    [[nodiscard]] bool IsUdpUp() const { return udpUp_; }
    [[nodiscard]] bool IsUdpDown() const { return udpDown_; }
    [[nodiscard]] bool IsVeilcryptAvailable() const { return veilcryptAvailable_; }
    [[nodiscard]] const CVsString& GetReceivingKey() const { return receiver_.GetReceivingKey(); }
    [[nodiscard]] bool HasRtpChannel(std::uint16_t channel) const { return channels_.contains(channel); }
    [[nodiscard]] const CVsInetAddress& GetServerAddress() const { return server_; }

  private:
    void Drop();
    void StartAttempt();
    bool Send(const IVsFrameMessage& message);
    void SendUdp(const IVsFrameMessage& message);
    void SendFarewell();
    void ProcessStream();
    void Handle(BurrowServerMessage& message, TunnelPath path);
    void LoginFailed(std::string_view text);
    void ShowText(std::string_view text);

    void OnHelloReply(const CBurrowVersion& m);
    void OnChallenge(const CBurrowAuthChallenge& m);
    void OnServerProof(const CBurrowAuthProof& m);
    void OnLoginAccepted(const CBurrowLoginAccepted& m);
    void OnDisconnect(const CBurrowDisconnect& m);
    void OnChannelOpened(const CBurrowChannelAnswer& m);
    void OnChannelData(CBurrowChannelData& m);
    void OnUdpProbeSeen(const CBurrowUdpProbeSeen& m);
    void OnServerUdpProbe(const CBurrowDownstreamEcho& m);
    void OnVeilcryptAvailable(const CBurrowServerFlags& m);
    void OnVeilcryptMessage(const CBurrowVeilcryptDelivery& m);
    void RunProbes(std::uint64_t now);

    [[nodiscard]] std::uint64_t Now() const { return clock_.Now(); }
    [[nodiscard]] bool LoggedIn() const { return state_ == BurrowState::LoggedIn; }

    BurrowTunnelServices services_;
    ITunnelStream& stream_if_;
    INatManagerEvents& events_;
    const TickClock& clock_;

    bool stopping_ = false;
    bool wanted_ = false;
    CVsString host_;
    AddressList servers_;
    std::size_t serverIndex_ = 0;
    std::uint32_t requestedAlgorithm_ = 1;
    std::uint32_t loginAlgorithm_ = 0;
    std::uint32_t bindingLifetime_ = 0;
    // Every drop starts a new generation: a delayed attempt or a frame loop of an older one stops.
    std::uint64_t generation_ = 0;

    BurrowState state_ = BurrowState::Disconnected;
    std::uint32_t stream_ = 0;
    CVsInetAddress server_;
    std::uint16_t serverUdpPort_ = 0;
    std::vector<std::uint8_t> received_;
    BurrowFrameReceiver receiver_;
    std::uint64_t lastReceive_ = 0;
    std::uint64_t lastTcpSend_ = 0;
    std::uint64_t lastUdpSend_ = 0;
    std::uint32_t sequence_ = 1;
    std::uint8_t helloFlags_[2] = {0, 0};
    bool veilcryptAvailable_ = false;

    std::vector<std::uint8_t> loginNonce_;
    CVsString sendingKey_;
    Guid resumeToken_;

    std::uint16_t sipChannel_ = 0;
    std::unordered_map<std::uint16_t, std::uint32_t> channels_;

    Guid upProbe_;
    Guid downProbe_;
    std::uint32_t upProbes_ = 0;
    std::uint32_t downProbes_ = 0;
    std::uint64_t lastProbe_ = 0;
    bool udpUp_ = false;
    bool udpDown_ = false;
};

// 32 lower-case hex digits: the MD5 of a fresh identifier and 48 random bytes.
[[nodiscard]] CVsString MakeLoginNonce();
// The digest of the parts joined by ":", by the algorithm; empty for any other algorithm.
[[nodiscard]] std::vector<std::uint8_t> BurrowDigest(std::uint32_t algorithm,
                                                     std::span<const std::uint8_t> first,
                                                     std::string_view password);
[[nodiscard]] CVsString BurrowDigestText(std::uint32_t algorithm, std::span<const std::uint8_t> first,
                                         std::string_view password);

}  // namespace ringwell
