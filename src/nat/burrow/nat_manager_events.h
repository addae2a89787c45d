// What the NAT manager tells the SIP, RTP and UI managers, gathered in one interface so that the manager can
// be run against a recorder; the dispatcher form reaches the managers' proxies by their published names.
#pragma once

#include <cstdint>

#include "components/firewall_type.h"
#include "components/ipv4_endpoint.h"
#include "components/line_id.h"
#include "components/rtp_manager_interface.h"
#include "components/sip_manager_interface.h"
#include "components/ui_manager_interface.h"
#include "core/memory/vs_buffer.h"
#include "core/text/guid.h"
#include "core/text/vs_string.h"
#include "core/thread/component.h"

namespace ringwell {

class INatManagerEvents {
  public:
    virtual ~INatManagerEvents() = default;
    // The decided type, to the SIP manager.
    virtual void SetFirewallType(FirewallType type) = 0;
    // To the SIP and the RTP manager, whose keep-alives follow it.
    virtual void OnBindingLifetime(std::uint32_t milliseconds) = 0;
    virtual void OnPublicAddressChanged() = 0;
    virtual void AppendDiagnosticText(const CVsString& text) = 0;
    // The decided type carries nothing through the tunnel: the UI drops its tunnel status.
    virtual void OnFirewallNotTunnelled() = 0;
    // The answers to channel requests; port 0 when no channel could be had.
    virtual void OnSipChannelOpened(std::uint16_t port) = 0;
    virtual void OnRtpChannelOpened(LineId line, std::uint16_t port) = 0;

    // The tunnel's reports. A listener that does not follow the tunnel may leave them out.
    // 1 while the tunnel connects, 2 once its SIP channel is open.
    virtual void OnBurrowState(std::uint32_t) {}
    // The login was accepted: the server's public address, and whether the session starts afresh.
    virtual void OnBurrowLoggedIn(std::uint32_t /*loginValue*/, bool /*freshSession*/) {}
    // Datagrams that arrived on the SIP channel or on an RTP channel, from the far end's address and port.
    virtual void OnSipChannelData(Ipv4Address, std::uint16_t, CVsBuffer) {}
    virtual void OnRtpChannelData(std::uint16_t, LineId, Ipv4Address, std::uint16_t, CVsBuffer) {}
    // The encryption service: the identity (empty: none) and a message for the SIP side.
    virtual void OnVeilcryptIdentity(const CVsString&) {}
    virtual void OnVeilcryptMessage(const CVsString& /*text*/, const Guid& /*id*/, std::uint32_t /*value*/,
                                    const CVsString& /*secondText*/, const CVsString& /*thirdText*/) {}
};

// Forwards to the proxies published at the work dispatcher; a manager that is not there is skipped.
class DispatcherNatEvents final : public INatManagerEvents {
  public:
    // Takes a reference on each of the three proxies found.
    void LookUp();
    void Release();

    void SetFirewallType(FirewallType type) override;
    void OnBindingLifetime(std::uint32_t milliseconds) override;
    void OnPublicAddressChanged() override;
    void AppendDiagnosticText(const CVsString& text) override;
    void OnFirewallNotTunnelled() override;
    void OnSipChannelOpened(std::uint16_t port) override;
    void OnRtpChannelOpened(LineId line, std::uint16_t port) override;
    void OnBurrowState(std::uint32_t state) override;
    void OnBurrowLoggedIn(std::uint32_t loginValue, bool freshSession) override;
    void OnSipChannelData(Ipv4Address address, std::uint16_t port, CVsBuffer datagram) override;
    void OnRtpChannelData(std::uint16_t channel, LineId line, Ipv4Address address, std::uint16_t port,
                          CVsBuffer datagram) override;
    void OnVeilcryptIdentity(const CVsString& identity) override;
    void OnVeilcryptMessage(const CVsString& text, const Guid& id, std::uint32_t value,
                            const CVsString& secondText, const CVsString& thirdText) override;

  private:
    ComponentPtr<ISipManager> sip_;
    ComponentPtr<IRtpManager> rtp_;
    ComponentPtr<IUiManager> ui_;
};

}  // namespace ringwell
