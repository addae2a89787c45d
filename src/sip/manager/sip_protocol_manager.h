// The SIP side of the phone: owns the socket, the dialogs, the registrations and the calls, drives them
// from one 250 ms timer, and answers what dialogs and transactions ask of it. It runs on one thread; its
// clock, socket, resolver and the other managers are handed in.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "components/firewall_type.h"
#include "core/text/vs_string.h"
#include "nat/stun/stun_network.h"
#include "nat/stun/stun_port_probe.h"
#include "net/inet_address.h"
#include "sip/manager/dialog_host.h"
#include "sip/manager/sip_dialog.h"
#include "sip/manager/sip_peers.h"
#include "sip/manager/sip_settings.h"
#include "sip/manager/sip_transport.h"
#include "sip/manager/sip_wire.h"
#include "sip/manager/stateless_answers.h"
#include "sip/message/sip_addressing.h"

namespace ringwell {

class CSettingsStore;
class ISipResolver;
class CSipAccount;
class CallControl;
class SipRegistrar;

struct SipManagerDeps {
    ISipWire& wire;
    ISipPeers& peers;
    ISipResolver& resolver;
    CSettingsStore& store;
    std::function<std::uint64_t()> clock;
    // The device's address with the SIP port, and its public (NAT) address.
    std::function<CVsInetAddress()> localAddress;
    std::function<CVsInetAddress()> natAddress;
    // The device's address with the RTP port, for the diagnostics; the SIP address when null.
    std::function<CVsInetAddress()> rtpAddress{};
    // The look-ups of the STUN servers for port discovery; the system's when null.
    IStunNetwork* stunNetwork = nullptr;
    // Gives the memory the program has freed back to the system; the C library's when null.
    std::function<void()> releaseFreeMemory{};
};

class CSipProtocolManager final : public ISipDialogHost {
  public:
    // The dialogs a flood of stray requests may open before new ones are turned away.
    static constexpr std::size_t kMaxDialogs = 512;
    // Once this many dialogs have expired and at most kSettledDialogs remain, what they held is given
    // back to the system: the allocator would otherwise keep a flood's room resident for good.
    static constexpr std::size_t kReleaseAfterExpired = 64;
    static constexpr std::size_t kSettledDialogs = 8;
    // The same once this many of the answers kept outside dialogs, which are far smaller, have expired;
    // what answers are still kept is bounded, and holds no release back.
    static constexpr std::size_t kReleaseAfterExpiredAnswers = 512;

    explicit CSipProtocolManager(SipManagerDeps deps);
    ~CSipProtocolManager();
    CSipProtocolManager(const CSipProtocolManager&) = delete;
    CSipProtocolManager& operator=(const CSipProtocolManager&) = delete;

    // Loads the settings and accounts and opens the socket.
    void Start();
    // Forgets every dialog, call and registration; nothing is sent.
    void Stop();
    void OnTimer();
    // A name look-up has answered: what waited for it goes on.
    void OnNamesAnswered();
    // Runs what the messages just handled made due, without waiting for the tick: the start-up step once
    // an event it waits for has come, and the line passes once a line has changed its state. The tick
    // runs them all the same.
    void RunWhatIsDue();
    void MakeStartupDue();
    void MakeLinePassDue() { linePassDue_ = true; }

    // The socket's reports.
    void OnListening(std::uint32_t id) {
        transport_.OnListening(id);
        MakeStartupDue();
    }
    void OnClosed(std::uint32_t id) { transport_.OnClosed(id); }
    void OnPacket(std::uint32_t id, const CVsInetAddress& source, std::span<const std::uint8_t> data);
    void OnTunnelData(const CVsInetAddress& source, std::string_view text);
    void ReceiveSipMessage(const CVsInetAddress& source, std::string_view text);
    void Dispatch(const CSipMessage& message, const CVsInetAddress& source);

    // Settings and network.
    void LoadLineCount();
    void ReloadSipSettings();
    // The device's addresses changed: the network is classified anew before the phone registers again.
    void RedetectNetwork();
    // The network settings changed: the start-up step waits for the next firewall type.
    void ReloadNetworkSettings();
    void OnLocalAddressChanged();
    void SetFirewallType(std::uint32_t type);
    void SetTunnelServer(const CVsInetAddress& server);
    // The NAT keeps a binding this long: keep-alives come at three quarters of it, never more often than
    // "settings:FrequencySendUDPKeepAliveMessagesToProxy" asks.
    void SetKeepAliveInterval(std::uint32_t bindingLifetimeMs);
    void SetCodecEnabled(std::uint32_t internalType, bool enabled);

    [[nodiscard]] CallControl& Calls() { return *calls_; }
    [[nodiscard]] SipRegistrar& Registrar() { return *registrar_; }
    [[nodiscard]] SipTransport& Transport() { return transport_; }
    [[nodiscard]] ISipPeers& Peers() { return peers_; }
    [[nodiscard]] ISipResolver& Resolver() { return resolver_; }
    [[nodiscard]] CSettingsStore& Store() { return store_; }
    [[nodiscard]] SipSettings& MutableSettings() { return settings_; }
    [[nodiscard]] const SipLineCounts& LineCounts() const { return lineCounts_; }
    [[nodiscard]] SipCodecTable& Codecs() { return codecs_; }
    [[nodiscard]] std::uint32_t FirewallTypeCode() const { return firewallType_; }
    // SIP travels through the Burrow tunnel.
    [[nodiscard]] bool IsTunnelled() const {
        const auto type = FirewallTypeFromCode(firewallType_);
        return type && IsTunnelledFirewallType(*type);
    }
    [[nodiscard]] bool IsStopping() const { return stopping_; }
    // Suspended while the phone logs off: no line counts as free, a new call is busy, and the last
    // unregistrations do not back off.
    [[nodiscard]] bool IsSuspended() const;
    [[nodiscard]] bool IsFirewallTypeKnown() const { return firewallTypeKnown_; }
    [[nodiscard]] const CVsInetAddress& NatAddress() const { return natAddress_; }
    [[nodiscard]] const CVsInetAddress& TunnelServer() const { return tunnelServer_; }
    [[nodiscard]] std::uint32_t KeepAliveInterval() const { return keepAliveMs_; }
    [[nodiscard]] bool IsDiscoveringPort() const { return discovery_.active; }
    [[nodiscard]] std::uint16_t ExternalSipPort() const { return externalPort_; }
    [[nodiscard]] bool DerivesPorts() const { return derivePorts_; }
    // The external port discovery's tick: sends the next STUN request when one is due.
    void PollPortDiscovery(std::uint64_t now);

    [[nodiscard]] CSipDialog* FindDialog(const CVsString& callId);
    // Makes and files a dialog. One that a received request opens is refused (nothing) when the table is
    // full; the phone's own calls and registrations, bounded by the lines and accounts, always get one.
    CSipDialog* MakeDialog(std::int32_t slot, const CVsString& callId, bool openedFromOutside = false);
    [[nodiscard]] const std::map<CVsString, std::unique_ptr<CSipDialog>>& Dialogs() const { return dialogs_; }
    [[nodiscard]] const StatelessAnswers& Answers() const { return answers_; }
    // The account of a slot, else slot 0's, else the default account.
    [[nodiscard]] const CSipAccount& Account(std::int32_t slot) const;

    // ISipDialogHost.
    [[nodiscard]] std::uint64_t Now() const override { return clock_(); }
    [[nodiscard]] const SipSettings& Settings() const override { return settings_; }
    [[nodiscard]] CSipUri LineUri(std::int32_t slot, const CVsInetAddress& toward) override;
    [[nodiscard]] CSipUri ViaAddress(std::int32_t slot, const CVsInetAddress& toward) override;
    [[nodiscard]] CContactBinding LineContact(std::int32_t slot) override;
    [[nodiscard]] LineCredentials Credentials(std::int32_t slot) override;
    [[nodiscard]] bool IsDirectDial(std::int32_t slot) override;
    [[nodiscard]] AddressList OutboundProxies(std::int32_t slot) override;
    [[nodiscard]] AddressList DirectTargets(const CSipUri& target) override;
    [[nodiscard]] CVsInetAddress Resolve(const CSipUri& uri) override;
    [[nodiscard]] CVsInetAddress ResolveHostPort(std::string_view host, std::uint16_t port) override;
    [[nodiscard]] std::uint64_t NamesAwaited() const override { return resolver_.Unanswered(); }
    void Send(const CVsInetAddress& destination, CSipMessage& message) override;
    bool WriteSdp(CSipMessage& message, const CVsString& callId, bool hold, const CVsInetAddress& destination,
                  SdpVersioning& versioning, std::uint32_t sessionId) override;
    [[nodiscard]] std::uint32_t NextTransactionNumber() override { return ++transactionCounter_; }
    void DispatchTransaction(CSipDialog& dialog, CSipTransaction& transaction) override;
    [[nodiscard]] int ScreenIncomingInvite(CSipDialog& dialog, const CSipMessage& request) override;
    [[nodiscard]] std::optional<int> AnswerReInvite(CSipDialog& dialog, const CSipMessage& request) override;
    [[nodiscard]] bool IsEstablished(const CSipDialog& dialog) const override;
    [[nodiscard]] bool AwaitsTransferReport(const CSipDialog& dialog) const override;
    [[nodiscard]] bool CanTakeTransfer() override;
    [[nodiscard]] std::optional<std::int32_t> LineForIncoming(const CSipMessage& request,
                                                              const CVsInetAddress& source) override;

  private:
    // The device's address, with the port derived from it when so configured.
    [[nodiscard]] CVsInetAddress SipAddress() const;
    // Where the far end reaches the phone, by the account's rules for the firewall type and the address
    // it writes to.
    [[nodiscard]] CSipUri OwnAddress(std::int32_t slot, const CVsInetAddress& toward, bool rport);
    void LoadSettings();
    // The dialog that a request for no known dialog opens: only an INVITE of an account's, within the
    // bound on strangers' dialogs. Every other request is answered, or dropped, without one.
    CSipDialog* OpenDialog(const CSipMessage& message, const CVsInetAddress& source);
    // Answers a request with no dialog, and keeps the answer for its repeats; the account slot, when
    // known, gives the way back in direct dialling and, for an OPTIONS answer, the line as its Contact.
    void AnswerOutsideDialogs(const CSipMessage& request, const CVsInetAddress& source, int code,
                              std::int32_t slot = -1);
    void ExpireDialogs(std::uint64_t now);
    void TickDialogs(std::uint64_t now);

    ISipWire& wire_;
    ISipPeers& peers_;
    ISipResolver& resolver_;
    CSettingsStore& store_;
    std::function<std::uint64_t()> clock_;
    std::function<CVsInetAddress()> localAddress_;
    std::function<CVsInetAddress()> natSource_;
    std::function<CVsInetAddress()> rtpSource_;
    SipTransport transport_;
    SipSettings settings_;
    SipLineCounts lineCounts_;
    SipCodecTable codecs_;
    CVsInetAddress natAddress_;
    CVsInetAddress tunnelServer_;
    std::uint32_t firewallType_ = 14;
    bool firewallTypeKnown_ = false;
    bool stopping_ = false;
    bool started_ = false;
    bool startupDue_ = false;
    bool classifiedOnce_ = false;
    bool linePassDue_ = false;
    std::uint32_t keepAliveMs_ = 1000;
    std::uint32_t transactionCounter_ = 0;
    std::unique_ptr<IStunNetwork> ownStunNetwork_;
    IStunNetwork* stunNetwork_ = nullptr;
    StunRequestState discovery_;
    CVsString stunIntegrityKey_;
    std::uint16_t externalPort_ = 0;
    bool derivePorts_ = false;
    std::map<CVsString, std::unique_ptr<CSipDialog>> dialogs_;
    std::size_t expiredSinceRelease_ = 0;
    StatelessAnswers answers_;
    std::size_t expiredAnswersSinceRelease_ = 0;
    std::function<void()> releaseFreeMemory_;
    std::unique_ptr<CallControl> calls_;
    std::unique_ptr<SipRegistrar> registrar_;
};

}  // namespace ringwell
