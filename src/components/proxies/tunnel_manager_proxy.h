// The proxy through which other threads call the tunnelling manager: each call is queued to the SIP and
// tunnel thread.
#pragma once

#include "components/thread_proxy.h"
#include "components/tunnel_manager_interface.h"

namespace ringwell {

class TunnelManagerProxy final : public ThreadProxy<ITunnelManager> {
  public:
    using ThreadProxy::ThreadProxy;

    void RestartNatDetection() override { Post(&ITunnelManager::RestartNatDetection); }
    void LookupBurrowServer() override { Post(&ITunnelManager::LookupBurrowServer); }
    void AutoDetectNetworkSettings(FirewallType discovered) override {
        Post(&ITunnelManager::AutoDetectNetworkSettings, discovered);
    }
    void OpenSipChannel() override { Post(&ITunnelManager::OpenSipChannel); }
    void OpenRtpChannel(LineId line) override { Post(&ITunnelManager::OpenRtpChannel, line); }
    void CloseChannel(std::uint16_t channel) override { Post(&ITunnelManager::CloseChannel, channel); }
    void SendChannelData(std::uint16_t channel, Ipv4Address address, std::uint16_t port,
                         CVsBuffer datagram) override {
        Post(&ITunnelManager::SendChannelData, channel, address, port, std::move(datagram));
    }
    void SendVeilcryptMessage(const CVsString& text, const Guid& id) override {
        Post(&ITunnelManager::SendVeilcryptMessage, text, id);
    }
};

}  // namespace ringwell
