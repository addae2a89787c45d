// What the NAT manager tells the SIP, RTP and UI managers, gathered in one interface so that the manager can
// be run against a recorder; the dispatcher form reaches the managers' proxies by their published names.
#pragma once

#include <cstdint>

#include "components/firewall_type.h"
#include "components/line_id.h"
#include "components/rtp_manager_interface.h"
#include "components/sip_manager_interface.h"
#include "components/ui_manager_interface.h"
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

  private:
    ComponentPtr<ISipManager> sip_;
    ComponentPtr<IRtpManager> rtp_;
    ComponentPtr<IUiManager> ui_;
};

}  // namespace ringwell
