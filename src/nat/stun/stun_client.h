// The STUN client that classifies the NAT or firewall in front of the phone and learns its public address,
// then keeps measuring how long the NAT holds an idle UDP binding. It sends nothing itself and has no
// clock: its owner hands it the time with every tick and carries its datagrams.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "components/firewall_type.h"
#include "core/text/vs_string.h"
#include "nat/stun/stun_message.h"
#include "nat/stun/stun_network.h"
#include "nat/stun/stun_settings.h"
#include "net/inet_address.h"

namespace ringwell {

// What the client asks of the object that owns its sockets and its timer.
class IStunClientOwner {
  public:
    virtual ~IStunClientOwner() = default;
    virtual void OnFirewallTypeFound(FirewallType type, const CVsInetAddress& publicAddress) = 0;
    // The next ticks are wanted this many milliseconds apart; 0 when the client has nothing more to do.
    virtual void SetTimerInterval(std::uint32_t milliseconds) = 0;
    // The lifetime probe goes from the second socket, so that its answer shows whether the first socket's
    // binding still lives.
    virtual void SendStunDatagram(const CVsInetAddress& destination, std::vector<std::uint8_t> datagram,
                                  bool lifetimeProbe) = 0;
    virtual void OnBindingLifetime(std::uint32_t milliseconds) = 0;
    virtual void OnPublicAddressChanged() = 0;
    // Fetches the page that tells the public address, off the owner's thread; the reply (empty on failure)
    // comes back through CStunClient::OnWebDiscoveryReply.
    virtual void FetchPublicAddressPage(const CVsString& url) = 0;
};

enum class StunState : std::uint32_t {
    Idle = 0,
    FirstAnswer = 1,
    OpenChangedBoth = 2,
    OpenAlternateIp = 3,
    OpenAlternateAddress = 4,
    NatChangedBoth = 5,
    NatAlternateIp = 6,
    NatAlternateAddress = 7,
    NatChangedPort = 8,
    NatAlternatePort = 9,
    OpenAlternatePort = 10,
    NatSinglePortChangedBoth = 11,
    OpenSinglePortChangedBoth = 12,
    KeepAlive = 13,
    Waiting = 14,
    LifetimeProbe = 15,
};

// The public address in a web page: the dotted address after "Your ip is ", or the whole reply.
[[nodiscard]] std::optional<std::uint32_t> ParseWebDiscoveryReply(std::string_view reply);

// The idle time that the next lifetime probe tries after one that the binding survived.
[[nodiscard]] std::uint64_t NextBindingInterval(std::uint64_t interval);

class CStunClient {
  public:
    // A web page fetch that has not answered after this long is given up.
    static constexpr std::uint64_t kWebDiscoveryWaitMs = 35000;
    static constexpr std::uint32_t kDetectionTickMs = 50;
    static constexpr std::uint32_t kWaitingTickMs = 1000;

    CStunClient(IStunClientOwner& owner, IStunNetwork& network) : owner_(owner), network_(network) {}

    // Takes new settings; the servers are looked up again when a name or the forced type changed. While
    // they are looked up the detection waits in its state and the ticks send nothing.
    void LoadStunSettings(const StunSettings& settings);
    void StartDetection();
    // The tick: sends, resends and times out.
    void SendStunRequest(std::uint64_t now);
    [[nodiscard]] bool IsAcceptedSource(const CVsInetAddress& source) const;
    // One datagram from an accepted source; `local` is the receiving socket's own address.
    void OnStunResponse(const CVsInetAddress& local, std::span<const std::uint8_t> datagram,
                        std::uint64_t now);
    void OnWebDiscoveryReply(const CVsString& reply, std::uint64_t now);

    [[nodiscard]] StunState GetState() const { return state_; }
    [[nodiscard]] const CVsInetAddress& GetPublicAddress() const { return public_; }
    [[nodiscard]] const AddressList& GetServers() const { return servers_; }
    [[nodiscard]] bool IsLookingUpServers() const { return lookup_.Pending(); }
    [[nodiscard]] std::uint64_t GetKeepAliveInterval() const { return keepAliveInterval_; }

  private:
    void LookupServers();
    void GoToState(StunState state, std::uint64_t now);
    void OnTimeout(std::uint64_t now);
    // The detection ends with the type; without a public address the web page is asked first.
    void ReportWithWebDiscovery(FirewallType type, std::uint64_t now);
    void Report(FirewallType type, std::uint64_t now);
    [[nodiscard]] FirewallType ForcedOr(FirewallType type) const;
    void OnFirstAnswer(const CVsInetAddress& local, const StunMessage& answer, std::uint64_t now);
    void Accept(const CVsInetAddress& source);

    IStunClientOwner& owner_;
    IStunNetwork& network_;
    StunSettings settings_;
    bool settingsLoaded_ = false;

    StunState state_ = StunState::Idle;
    std::uint64_t keepAliveInterval_ = kDefaultKeepAliveMs;
    std::uint32_t previousKeepAliveInterval_ = 0;
    std::uint64_t lastKeepAliveRequest_ = 0;
    std::uint32_t retries_ = 0;
    std::uint64_t lastSend_ = 0;  // 0: nothing sent in this state yet
    StunTransactionId transactionId_ = NewStunTransactionId();

    std::size_t serverIndex_ = 0;
    AddressList servers_;
    StunLookupTicket lookup_;
    CVsInetAddress public_;
    CVsInetAddress alternate_;
    // The mapping that a server without a second address told, used only when no server runs the tests.
    CVsInetAddress singleAddressMapping_;
    AddressList accepted_;

    // While the web page is awaited: the type to report when it answers, and since when.
    std::optional<FirewallType> pendingWebResult_;
    std::uint64_t webRequestTime_ = 0;
};

}  // namespace ringwell
