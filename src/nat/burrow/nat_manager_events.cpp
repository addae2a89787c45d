#include "nat/burrow/nat_manager_events.h"

#include "components/manager_names.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell {

void DispatcherNatEvents::LookUp() {
    CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
    sip_ = ComponentPtr<ISipManager>(dispatcher.FindNamedTargetAs<ISipManager>(kSipManagerName));
    rtp_ = ComponentPtr<IRtpManager>(dispatcher.FindNamedTargetAs<IRtpManager>(kRtpManagerName));
    ui_ = ComponentPtr<IUiManager>(dispatcher.FindNamedTargetAs<IUiManager>(kUiManagerName));
}

void DispatcherNatEvents::Release() {
    sip_.reset();
    rtp_.reset();
    ui_.reset();
}

void DispatcherNatEvents::SetFirewallType(FirewallType type) {
    if (sip_) sip_->DiscoverExternalSipPort(type);
}

void DispatcherNatEvents::OnBindingLifetime(std::uint32_t milliseconds) {
    if (sip_) sip_->SetKeepAliveInterval(milliseconds);
    if (rtp_) rtp_->SetKeepAliveFloor(milliseconds);
}

void DispatcherNatEvents::OnPublicAddressChanged() {
    // The SIP manager takes the new address as it takes a new local one: it registers again.
    if (sip_) sip_->OnLocalAddressChanged();
}

void DispatcherNatEvents::AppendDiagnosticText(const CVsString& text) {
    if (ui_) ui_->AppendDiagnosticText(text);
}

void DispatcherNatEvents::OnFirewallNotTunnelled() {
    if (ui_) ui_->ShowConnectionState(0);
}

void DispatcherNatEvents::OnSipChannelOpened(std::uint16_t port) {
    if (sip_) sip_->SetTunnelServerPort(port);
}

void DispatcherNatEvents::OnRtpChannelOpened(LineId line, std::uint16_t port) {
    if (rtp_) rtp_->OnTunnelPort(line, port);
}

void DispatcherNatEvents::OnBurrowState(std::uint32_t state) {
    if (sip_) sip_->ShowConnectionState(state);
}

void DispatcherNatEvents::OnBurrowLoggedIn(std::uint32_t loginValue, bool freshSession) {
    if (sip_) sip_->SetTunnelServerAddress(Ipv4Address{loginValue}, freshSession);
}

void DispatcherNatEvents::OnSipChannelData(Ipv4Address address, std::uint16_t port, CVsBuffer datagram) {
    if (sip_) sip_->OnTunnelData(address, port, std::move(datagram));
}

void DispatcherNatEvents::OnRtpChannelData(std::uint16_t channel, LineId line, Ipv4Address address,
                                           std::uint16_t port, CVsBuffer datagram) {
    if (rtp_) rtp_->OnTunnelDatagram(channel, line, address, port, std::move(datagram));
}

void DispatcherNatEvents::OnVeilcryptIdentity(const CVsString& identity) {
    if (sip_) sip_->OnVeilcryptIdentity(identity);
}

void DispatcherNatEvents::OnVeilcryptMessage(const CVsString& text, const Guid& id, std::uint32_t value,
                                             const CVsString& secondText, const CVsString& thirdText) {
    if (sip_) sip_->OnVeilcryptMessage(text, id, value, secondText, thirdText);
}

}  // namespace ringwell
